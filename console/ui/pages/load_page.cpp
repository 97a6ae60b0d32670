// SPDX-License-Identifier: MIT
#include "load_page.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

#include "device_session.h"
#include "elided_label.h"
#include "load_form.h"
#include "load_page_texts.h"
#include "message_length.h"
#include "message_player.h"
#include "refusal_notice.h"
#include "user_dialogs.h"
#include "wav_message.h"

namespace talveno::console {

namespace {

// The row label and file button names, in message order.
constexpr const char* kRowCaptionNames[kMessageCount] = {
    "StaticText2",  "StaticText4",  "StaticText6",  "StaticText7",  "StaticText14",
    "StaticText15", "StaticText10", "StaticText11", "StaticText22", "StaticText23",
    "StaticText18", "StaticText19", "StaticText30", "StaticText31", "StaticText58"};
// Both name tables are indexed by message number in the constructor and need an entry for every
// row.
constexpr const char* kFileButtonNames[kMessageCount] = {
    "btOpenFile", "Button2",  "Button3", "Button4",  "Button7",  "Button8",  "Button5", "Button6",
    "Button11",   "Button12", "Button9", "Button10", "Button15", "Button16", "Button29"};

// The layout and rowAt share these values, so a row found by rowAt is the row drawn at that
// height.
constexpr int kTop = 30;
constexpr int kRowHeight = 28;

// Shown when the session refuses a second batch because another exchange is still under way.
const QString kBusySecondLoad = QStringLiteral(
    " Идёт обмен с устройством. \n\n Дождитесь его окончания и начните загрузку снова. \n");
// The tooltip gives the device's capacity, using the same length format as the row labels.
const QString kLengthTip =
    QStringLiteral("Длина сообщения; устройство вмещает ") + MessageLengthText(kMaxMessageBytes);

}  // namespace

LoadPage::LoadPage(QWidget* parent, DeviceSession& session, UserDialogs& dialogs,
                   TLoadForm& progress, const LoadPageSetup& setup)
    : QWidget(parent), session_(session), dialogs_(dialogs), progress_(progress), setup_(setup) {
    setObjectName(QStringLiteral("pLoad"));
    setAcceptDrops(true);
    // Single-shot, so a timeout stops the playback once and does not repeat.
    playEnd_.setSingleShot(true);
    connect(&playEnd_, &QTimer::timeout, this, [this] { stopPlaying(); });

    const std::pair<const char*, int> headings[] = {
        {"Сообщение", 40}, {"Имя файла", 190}, {"Загрузить", 640}};
    for (const auto& [text, x] : headings) {
        auto* heading = new QLabel(QString::fromUtf8(text), this);
        heading->setGeometry(x, 6, 120, 20);
        heading->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128); font-weight: bold;"));
    }

    for (int n = 0; n < kMessageCount; ++n) {
        Row& row = rows[static_cast<std::size_t>(n)];
        const int y = kTop + n * kRowHeight;
        const QString nn = TwoDigits(n);

        row.number = new QLabel(nn, this);
        row.number->setObjectName(QStringLiteral("Label") + nn);
        row.number->setGeometry(8, y + 2, 20, 18);

        row.caption = new QLabel(QStringLiteral("Сообщение #") + nn, this);
        row.caption->setObjectName(QString::fromLatin1(kRowCaptionNames[n]));
        row.caption->setGeometry(32, y, 120, 22);
        row.caption->setStyleSheet(
            QStringLiteral("color: rgb(0, 0, 255); background-color: white; font-weight: bold;"));

        row.stName = new ElidedLabel(this);
        row.stName->setObjectName(QStringLiteral("stName") + nn);
        row.stName->setGeometry(160, y, 318, 22);
        row.stName->setFrameShape(QFrame::Panel);
        row.stName->setFrameShadow(QFrame::Sunken);
        row.stName->setStyleSheet(QStringLiteral("background-color: white;"));

        row.length = new QLabel(this);
        row.length->setObjectName(QStringLiteral("lbLength") + nn);
        row.length->setGeometry(480, y, 52, 22);
        row.length->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.length->setToolTip(kLengthTip);

        row.button = new QPushButton(QStringLiteral("..."), this);
        row.button->setObjectName(QString::fromLatin1(kFileButtonNames[n]));
        row.button->setToolTip(QStringLiteral("...обзор "));
        // Each file button carries its row number in the "Tag" property as well as in its click
        // lambda.
        row.button->setProperty("Tag", n);
        row.button->setGeometry(536, y, 28, 22);
        connect(row.button, &QPushButton::clicked, this, [this, n] { btOpenFileClick(n); });

        row.play = new QPushButton(kPlaySign, this);
        row.play->setObjectName(QStringLiteral("btPlay") + nn);
        row.play->setToolTip(kPlayTip);
        row.play->setGeometry(568, y, 26, 22);
        // The play button starts disabled.
        row.play->setEnabled(false);
        connect(row.play, &QPushButton::clicked, this, [this, n] { playClick(n); });

        // Both marks start silver; startRow returns them to silver before each row is loaded.
        row.fileMark = new Shape(QStringLiteral("s") + nn, this, Shape::Form::Rectangle, false);
        row.fileMark->setGeometry(604, y + 4, 11, 15);
        row.fileMark->setBrushColor(clSilver);

        row.tick = new QCheckBox(this);
        row.tick->setObjectName(QStringLiteral("cb") + nn);
        row.tick->setGeometry(660, y + 2, 20, 20);

        row.resultMark = new Shape(QStringLiteral("se") + nn, this, Shape::Form::Rectangle, false);
        row.resultMark->setGeometry(690, y + 6, 47, 13);
        row.resultMark->setBrushColor(clSilver);
    }

    btLoad = new QPushButton(QStringLiteral("Загрузить сообщения во FLASH"), this);
    btLoad->setObjectName(QStringLiteral("btLoad"));
    // The button sits 10 pixels below the last row; with 15 rows that is 30 + 15 * 28 + 10 = 460.
    btLoad->setGeometry(260, kTop + kMessageCount * kRowHeight + 10, 260, 34);
    connect(btLoad, &QPushButton::clicked, this, &LoadPage::btLoadClick);
}

LoadPage::~LoadPage() {
    // Playback is stopped before the page and its timer are destroyed.
    stopPlaying();
}

// Only the height is used. For example, y 30 to 57 gives row 0, y 58 gives row 1, and a point
// above kTop or below the last row gives -1.
int LoadPage::rowAt(QPoint point) {
    if (point.y() < kTop) {
        return -1;
    }
    const int n = (point.y() - kTop) / kRowHeight;
    return n < kMessageCount ? n : -1;
}

QString LoadPage::messageFolder() {
    return MessageFolder();
}

QString LoadPage::folder() const {
    // A folder given in the setup takes precedence over the default message folder.
    return setup_.folder.isEmpty() ? messageFolder() : setup_.folder;
}

namespace {

// The progress window as the batch writes it.
class ProgressWindow final : public LoadProgress {
public:
    // Clears the form's stop flag on construction, so a stop asked in an earlier batch cannot end
    // this one.
    explicit ProgressWindow(TLoadForm& form) : form_(form) { form_.clearStop(); }
    void show() override { form_.show(); }
    void hide() override { form_.hide(); }
    void setFile(const std::string& text) override {
        form_.lbFile->setText(Q(text));
        form_.lbFile->setToolTip(Q(text));
    }
    void setSector(const std::string& text) override { form_.lbSector->setText(Q(text)); }
    void setPages(std::optional<int> acknowledged) override {
        // With no count, the page label is emptied.
        form_.lbPage->setText(acknowledged ? QString::number(*acknowledged) : QString());
    }
    void setBytes(const std::string& text) override { form_.lbBytes->setText(Q(text)); }
    void setBar(int bytes) override {
        // 256 full pages come to 65536, one past the bar's maximum: shown full.
        form_.pBar->setValue(std::min(bytes, form_.pBar->maximum()));
    }
    bool stopRequested() const override { return form_.stopRequested(); }

private:
    static QString Q(const std::string& text) { return QString::fromStdString(text); }
    TLoadForm& form_;
};

// Turns the batch's error reports into error message boxes.
class ErrorBoxes final : public LoadAlerts {
public:
    explicit ErrorBoxes(UserDialogs& dialogs) : dialogs_(dialogs) {}
    void showError(const std::string& title, const std::string& text) override {
        dialogs_.showMessage(QString::fromStdString(title), QString::fromStdString(text),
                             BoxIcon::Error);
    }

private:
    UserDialogs& dialogs_;
};

}  // namespace

void LoadPage::btLoadClick() {
    // Another handler waits for the device (a configuration read on the page
    // left): a batch now would starve it.
    if (ShowRefusal(dialogs_, window(), session_.refusal(Interruption::SecondBatch),
                    kBusySecondLoad)) {
        return;
    }
    // The session stays busy for the whole batch; the scope ends when this handler returns.
    DeviceSession::BusyScope busy(session_);
    // The load button is disabled while the batch runs, then enabled again afterwards.
    btLoad->setEnabled(false);
    ProgressWindow progress(progress_);
    ErrorBoxes alerts(dialogs_);
    // The progress window and error boxes live on this stack frame and are lent to the batch only
    // for Run.
    LoadBatch batch(*this, progress, alerts, session_, session_.waits());
    batch.Run();
    btLoad->setEnabled(true);
}

bool LoadPage::ticked(int n) const {
    // n is not checked; callers must pass a row from 0 to kMessageCount - 1.
    return rows[static_cast<std::size_t>(n)].tick->isChecked();
}

std::string LoadPage::fileName(int n) const {
    return rows[static_cast<std::size_t>(n)].stName->text().toStdString();
}

void LoadPage::startRow(int n) {
    Row& row = rows[static_cast<std::size_t>(n)];
    // A row about to be loaded loses its tick and shows both marks silver until finishRow colours
    // the result.
    row.tick->setChecked(false);
    row.resultMark->setBrushColor(clSilver);
    row.fileMark->setBrushColor(clSilver);
}

void LoadPage::finishRow(int n, bool loaded) {
    // Lime marks a loaded row and red a failed one; the file mark stays as startRow left it.
    rows[static_cast<std::size_t>(n)].resultMark->setBrushColor(loaded ? clLime : clRed);
}

}  // namespace talveno::console
