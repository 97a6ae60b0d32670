// SPDX-License-Identifier: MIT
// The load page's files: chosen with "..." or dropped on a row, judged, shown
// with their length, offered for conversion when refused, and played.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "load_page.h"
#include "load_page_texts.h"
#include "message_conversion.h"
#include "message_length.h"
#include "message_player.h"
#include "user_dialogs.h"
#include "wav_message.h"

namespace talveno::console {

namespace {

// The one local file a drag carries, or an empty text.
QString DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().constFirst();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void LoadPage::btOpenFileClick(int tag) {
    QDir::setCurrent(ProgramFolder());
    FileDialogRequest request;
    request.title = QStringLiteral("Открыть файл со звуковым сообщением... ") +
                    QStringLiteral(" ( # %1 ) ").arg(static_cast<unsigned>(tag));
    request.filter = SoundFileFilters();
    request.directory = folder();
    // Set on every use: the configuration dialog sets its own.
    request.defaultSuffix = QStringLiteral("wav");
    const QString chosen = dialogs_.openFileName(request);
    if (chosen.isEmpty()) {
        // Cancelled: the row keeps its file.
        QDir::setCurrent(ProgramFolder());
        return;
    }
    chooseFile(tag, chosen);
}

void LoadPage::chooseFile(int tag, const QString& chosen) {
    const MessageFile file = JudgeMessageFile(FsPath(chosen));
    if (!file.opened) {
        dialogs_.showMessage(WarningTitle(), CannotOpenFileText(), BoxIcon::Error);
        return;
    }
    if (file.verdict != WavVerdict::Accepted) {
        dialogs_.showMessage(QString::fromUtf8(kErrorTitle), QString::fromUtf8(kWavFormatMessage),
                             BoxIcon::Error);
        // A sound in another format (a 44.1 kHz stereo recording) may be made
        // into one the device takes, and chosen instead.
        const QString converted = OfferConversion(dialogs_, chosen, folder());
        if (!converted.isEmpty()) {
            chooseFile(tag, converted);
        }
        return;
    }
    QDir::setCurrent(ProgramFolder());
    if (tag >= 0 && tag < kMessageCount) {
        Row& row = rows[static_cast<std::size_t>(tag)];
        if (playingRow_ == tag) {
            stopPlaying();
        }
        const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
        row.stName->setText(path);
        row.stName->setToolTip(path);
        row.length->setText(MessageLengthText(file.header.dataSize));
        row.play->setEnabled(true);
        row.fileMark->setBrushColor(clLime);
    }
}

void LoadPage::playClick(int tag) {
    if (tag < 0 || tag >= kMessageCount) {
        return;
    }
    const bool again = playingRow_ == tag;
    stopPlaying();
    if (again) {
        return;  // pressed while it played: stopped
    }
    Row& row = rows[static_cast<std::size_t>(tag)];
    const QString path = row.stName->text();
    // The file as it is now: it may have changed since it was chosen.
    const MessageFile file = JudgeMessageFile(FsPath(path));
    if (!file.opened || file.verdict != WavVerdict::Accepted) {
        dialogs_.showMessage(WarningTitle(), CannotOpenFileText(), BoxIcon::Error);
        return;
    }
    const QString refused = player().play(path);
    if (!refused.isEmpty()) {
        dialogs_.showMessage(QStringLiteral("Прослушивание"), refused, BoxIcon::Warning);
        return;
    }
    playingRow_ = tag;
    row.play->setText(kStopSign);
    row.play->setToolTip(kStopTip);
    // Neither output says when it is done; the sound's own length does.
    playEnd_.start(MessageMilliseconds(file.header.dataSize));
}

void LoadPage::stopPlaying() {
    playEnd_.stop();
    if (playingRow_ < 0) {
        return;
    }
    player().stop();
    Row& row = rows[static_cast<std::size_t>(playingRow_)];
    row.play->setText(kPlaySign);
    row.play->setToolTip(kPlayTip);
    playingRow_ = -1;
}

MessagePlayer& LoadPage::player() {
    if (setup_.player != nullptr) {
        return *setup_.player;
    }
    if (!ownPlayer_) {
        ownPlayer_ = MakeMessagePlayer();
    }
    return *ownPlayer_;
}

void LoadPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void LoadPage::dragMoveEvent(QDragMoveEvent* event) {
    if (rowAt(event->position().toPoint()) >= 0) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void LoadPage::dropEvent(QDropEvent* event) {
    const int tag = rowAt(event->position().toPoint());
    const QString path = DraggedFile(event->mimeData());
    if (tag < 0 || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended: its boxes must not run inside the drag.
    QTimer::singleShot(0, this, [this, tag, path] { chooseFile(tag, path); });
}

}  // namespace talveno::console
