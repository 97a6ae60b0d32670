// SPDX-License-Identifier: MIT
#include "device_image_menu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <vector>

#include "atomic_file.h"
#include "config_page.h"
#include "config_record.h"
#include "device_session.h"
#include "image_file.h"
#include "int_text.h"
#include "load_form.h"
#include "load_page.h"
#include "request_table.h"
#include "shape.h"
#include "ui_kit.h"
#include "user_dialogs.h"

namespace talveno::console {

namespace {

// The file dialogs' filter and default suffix for images, and the title of the write's result
// messages.
const QString kImageFilter = QStringLiteral("Образ устройства (*.tvimg)");
const QString kImageSuffix = QStringLiteral("tvimg");
const QString kResultTitle = QStringLiteral("Образ устройства");

// Two digits, zero-padded: 7 gives "07". Used for the sound files' names and for the message
// numbers shown to the operator.
QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QLabel* Mark(QWidget& page) {
    // Parented to the page, which deletes it; it stays hidden until markPages shows it.
    auto* mark = new QLabel(&page);
    mark->setObjectName(QStringLiteral("lbImage"));
    mark->setGeometry(8, 2, 400, 16);
    mark->setStyleSheet(QStringLiteral("color: navy"));
    mark->hide();
    return mark;
}

// A row's file, whole, when it is at most as large as a sound may be.
bool ReadSound(const QString& path, std::vector<std::uint8_t>& sound) {
    QFile file(path);
    // The size is checked before anything is read, so a file that is too large is refused without
    // being loaded.
    if (!file.open(QIODevice::ReadOnly) ||
        file.size() > static_cast<qint64>(image::kMaxSoundBytes)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    sound.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

// The menu is the QObject parent, so this object is deleted with the menu.
DeviceImageMenu::DeviceImageMenu(QMenu& images, DeviceSession& session, UserDialogs& dialogs,
                                 QTabWidget& pages, LoadPage& loadPage, ConfigPage& configPage,
                                 TLoadForm& progress)
    : QObject(&images),
      session_(session),
      dialogs_(dialogs),
      pages_(pages),
      loadPage_(loadPage),
      configPage_(configPage),
      progress_(progress),
      loadMark_(Mark(loadPage)),
      configMark_(Mark(configPage)) {
    const auto add = [&](const QString& text, const QString& name,
                         void (DeviceImageMenu::*slot)()) {
        QAction* action = images.addAction(text);
        action->setObjectName(name);
        // Each action gets an object name and calls its slot when triggered.
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("&Открыть образ..."), QStringLiteral("mnImageOpen"),
        &DeviceImageMenu::mnImageOpenClick);
    add(QStringLiteral("&Сохранить образ..."), QStringLiteral("mnImageSave"),
        &DeviceImageMenu::mnImageSaveClick);
    add(QStringLiteral("&Записать образ в устройство"), QStringLiteral("mnImageWrite"),
        &DeviceImageMenu::mnImageWriteClick);
}

DeviceImageMenu::~DeviceImageMenu() = default;

void DeviceImageMenu::markPages(const QString& imageFile) {
    const QString text = QStringLiteral("Из образа: ") + QFileInfo(imageFile).fileName();
    // Both labels get the same text and the full native path as tooltip; raise keeps them above
    // the page's other widgets.
    for (QLabel* mark : {loadMark_, configMark_}) {
        mark->setText(text);
        mark->setToolTip(QDir::toNativeSeparators(imageFile));
        mark->show();
        mark->raise();
    }
}

void DeviceImageMenu::mnImageOpenClick() {
    const QString chosen =
        dialogs_.openFileName({QStringLiteral("Открыть образ устройства..."),
                               ConfigPage::configFolder(), kImageFilter, kImageSuffix});
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty()) {
        return;
    }
    // Taken whole or not at all: a refused image leaves both pages as they are.
    const image::ImageDecoding read = image::ReadImageFile(FsPath(chosen));
    if (!read.ok) {
        dialogs_.showMessage(QString::fromUtf8(kErrorTitle),
                             QStringLiteral(" Невозможно открыть образ устройства! "),
                             BoxIcon::Error, QString::fromStdString(read.error));
        return;
    }
    // Held locally until every sound is written. On an early return it is deleted with what it
    // holds, while sounds_ and the rows still hold the earlier image's files.
    auto sounds = std::make_unique<QTemporaryDir>();
    std::array<RowFromImage, kMessageCount> rows{};
    for (const image::ImageMessage& m : read.image.messages) {
        // Named by message number, as "03.wav" for message 3.
        const QString path = sounds->filePath(Two(m.number) + QStringLiteral(".wav"));
        const std::string why = fileio::WriteFileAtomically(FsPath(path), m.sound);
        // Any sound that cannot be written stops the open before a row is touched.
        if (!sounds->isValid() || !why.empty()) {
            dialogs_.showMessage(QString::fromUtf8(kErrorTitle),
                                 QStringLiteral(" Невозможно открыть образ устройства! "),
                                 BoxIcon::Error, QString::fromStdString(why));
            return;
        }
        // A message the image lacks leaves its row's path empty.
        rows[static_cast<std::size_t>(m.number)] = {path, m.name, m.note};
    }
    for (int n = 0; n < kMessageCount; ++n) {
        LoadPage::Row& row = loadPage_.rows[static_cast<std::size_t>(n)];
        const RowFromImage& from = rows[static_cast<std::size_t>(n)];
        // Rows without a sound are cleared and unticked, so no earlier file stays on a row the
        // image leaves out.
        if (from.path.isEmpty()) {
            row.stName->setText({});
            row.stName->setToolTip({});
            row.length->clear();
            row.play->setEnabled(false);
            row.fileMark->setBrushColor(clSilver);
            row.tick->setChecked(false);
            continue;
        }
        loadPage_.chooseFile(n, from.path);
        row.tick->setChecked(true);
        const QString name = QString::fromStdString(from.name);
        if (!name.isEmpty()) {
            // The image's name goes in front of the tooltip chooseFile set.
            row.stName->setToolTip(name + QStringLiteral(" — ") + row.stName->toolTip());
        }
    }
    // Replaced only once every row points into the new folder; the move deletes the earlier
    // image's folder.
    fromImage_ = rows;
    sounds_ = std::move(sounds);
    ExchangeState& state = session_.state();
    // Incoming and edited both take the image's record before the page is filled from the state.
    state.configIncoming = read.image.config;
    state.configEdited = read.image.config;
    configPage_.ConfigToPage();
    markPages(chosen);
}

void DeviceImageMenu::mnImageSaveClick() {
    const QString chosen =
        dialogs_.saveFileName({QStringLiteral("Сохранить образ устройства..."),
                               ConfigPage::configFolder(), kImageFilter, kImageSuffix});
    if (chosen.isEmpty()) {
        return;
    }
    // The page is converted first: a field that does not convert stops the save before any sound
    // is read, and configEdited is read only after it.
    const PageConversion conversion = configPage_.PageToConfig();
    if (!conversion.ok) {
        ShowHandlerError(dialogs_, QString::fromStdString(ConversionErrorText(conversion.badText)));
        return;
    }
    image::DeviceImage made;
    made.config = session_.state().configEdited;
    for (int n = 0; n < kMessageCount; ++n) {
        const QString path = loadPage_.rows[static_cast<std::size_t>(n)].stName->text();
        // A row without a file has no message in the image.
        if (path.isEmpty()) {
            continue;
        }
        image::ImageMessage m;
        m.number = n;
        m.sourceFile = QFileInfo(path).fileName().toStdString();
        const RowFromImage& from = fromImage_[static_cast<std::size_t>(n)];
        // Name and note carry over only while the row still holds the opened image's own file; a
        // row given another file since then is saved without them.
        if (from.path == path) {
            m.name = from.name;
            m.note = from.note;
        }
        std::string refusal;
        if (!ReadSound(path, m.sound)) {
            refusal = "cannot be read";
        } else {
            refusal = image::SoundRefusal(m.sound);
        }
        // One unreadable, oversized or refused sound stops the whole save, and no image file is
        // written.
        if (!refusal.empty()) {
            dialogs_.showMessage(
                QString::fromUtf8(kErrorTitle),
                QStringLiteral(" Сообщение #%1 не может войти в образ! ").arg(Two(n)),
                BoxIcon::Error,
                QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                    QString::fromStdString(refusal));
            return;
        }
        made.messages.push_back(std::move(m));
    }
    const std::string why = image::WriteImageFile(FsPath(chosen), made);
    // An empty string from WriteImageFile means the image was written; the pages are marked only
    // then.
    if (!why.empty()) {
        dialogs_.showMessage(QString::fromUtf8(kErrorTitle),
                             QStringLiteral(" Невозможно сохранить образ! "), BoxIcon::Error,
                             QString::fromStdString(why));
        return;
    }
    markPages(chosen);
}

QString DeviceImageMenu::writeConfiguration() {
    // Held for the whole write and read-back, so refusal() reports Busy throughout.
    DeviceSession::BusyScope busy(session_);
    progress_.lbFile->setText(QStringLiteral("Конфигурация"));
    progress_.lbSector->clear();
    progress_.lbBytes->clear();
    progress_.pBar->setValue(0);
    progress_.show();
    ExchangeState& state = session_.state();
    // Built once: the same record is sent and later compared with what the device returns.
    const ConfigRecord sent = OutgoingRecord(state.configEdited);
    // The configuration page's own requests: the record as it goes out, then
    // the device's record read back.
    const auto ask = [&](const DeviceRequest& request, const QString& phase) {
        progress_.lbPage->setText(phase);
        return session_.request(request);
    };
    const auto noAnswer = [](RequestKind kind) {
        return QString::fromUtf8(protocol::SpecOf(kind).noAnswer);
    };
    const Reply written = ask(DeviceRequest::ConfigWrite(sent), QStringLiteral("запись"));
    Reply back;
    // The read-back is asked only when the write was answered. Otherwise back stays
    // default-constructed and is never looked at, since the write failure returns first.
    if (written.result == RequestResult::Replied) {
        back = ask(DeviceRequest::Plain(RequestKind::ConfigRead), QStringLiteral("чтение"));
    }
    // The progress window closes before any failure is chosen; write failures take precedence over
    // read-back ones.
    progress_.pBar->setValue(progress_.pBar->maximum());
    progress_.hide();
    if (written.result != RequestResult::Replied) {
        return noAnswer(RequestKind::ConfigWrite);
    }
    if (back.result != RequestResult::Replied) {
        return noAnswer(RequestKind::ConfigRead);
    }
    // The exchange hands over only a reply that carries a whole record.
    const auto record = protocol::TakeConfigRecord(back.payload);
    if (!record) {
        return noAnswer(RequestKind::ConfigRead);
    }
    // The device's record becomes the incoming one even when it differs from what was sent.
    state.configIncoming = *record;
    if (*record != sent) {
        return QStringLiteral("Устройство хранит другую конфигурацию");
    }
    return {};
}

void DeviceImageMenu::mnImageWriteClick() {
    // For SecondBatch only the busy check applies; btLoadClick is left to report the refusal.
    if (session_.refusal(Interruption::SecondBatch) != Refusal::None) {
        loadPage_.btLoadClick();  // says why, as the load button does
        return;
    }
    const PageConversion conversion = configPage_.PageToConfig();
    if (!conversion.ok) {
        ShowHandlerError(dialogs_, QString::fromStdString(ConversionErrorText(conversion.badText)));
        return;
    }
    // Every row with a file, as the image holds them.
    std::vector<int> messages;
    for (int n = 0; n < kMessageCount; ++n) {
        LoadPage::Row& row = loadPage_.rows[static_cast<std::size_t>(n)];
        // Ticks are reset from the rows' files, overriding the operator's own ticks: a row with a
        // file is ticked, one without is not.
        row.tick->setChecked(!row.stName->text().isEmpty());
        if (row.tick->isChecked()) {
            messages.push_back(n);
        }
    }
    // A mark left lime by an earlier load must not pass for this one.
    for (const int n : messages) {
        loadPage_.rows[static_cast<std::size_t>(n)].resultMark->setBrushColor(clSilver);
    }
    // With no messages the load is skipped, and the write goes straight to the configuration.
    if (!messages.empty()) {
        pages_.setCurrentWidget(&loadPage_);
        loadPage_.btLoadClick();
    }
    QStringList notLoaded;
    for (const int n : messages) {
        // Read after btLoadClick returns. Only a lime mark counts as loaded, so any other row is
        // listed, as in "03, 07".
        if (loadPage_.rows[static_cast<std::size_t>(n)].resultMark->brushColor() != clLime) {
            notLoaded << Two(n);
        }
    }
    if (!notLoaded.isEmpty()) {
        // As talveno-cli program: no configuration for a device whose
        // messages did not all load.
        dialogs_.showMessage(kResultTitle,
                             QStringLiteral(" Образ не записан: сообщения %1 не загружены. "
                                            "Конфигурация не записывалась. ")
                                 .arg(notLoaded.join(QStringLiteral(", "))),
                             BoxIcon::Error);
        return;
    }
    // Shown before the write, since only the shown page's requests go to the device.
    pages_.setCurrentWidget(&configPage_);
    const QString failure = writeConfiguration();
    if (!failure.isEmpty()) {
        // The count is of rows with files, all of them loaded by this point.
        dialogs_.showMessage(kResultTitle,
                             QStringLiteral(" Образ не записан: сообщения загружены (%1), "
                                            "конфигурация не подтверждена. ")
                                 .arg(messages.size()),
                             BoxIcon::Error, failure);
        return;
    }
    dialogs_.showMessage(kResultTitle,
                         QStringLiteral(" Образ записан: сообщения загружены (%1), "
                                        "конфигурация записана и проверена. ")
                             .arg(messages.size()),
                         BoxIcon::Information);
}

}  // namespace talveno::console
