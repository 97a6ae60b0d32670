// SPDX-License-Identifier: MIT
// Renders the console's pages offscreen against the simulated device and
// saves them as PNG files, for the README. Usage: talveno_screenshots DIR
// The port has a long by-id name, as a USB adapter has; the sample messages
// are copied into the WAV folder beside the program and named relative to
// it, so no path of the machine that takes the pictures shows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "config_page.h"
#include "exchange_log_window.h"
#include "load_form.h"
#include "load_page.h"
#include "main_form.h"
#include "message_conversion.h"
#include "message_player.h"
#include "page_control.h"
#include "qt_translations.h"
#include "simulator.h"
#include "status_page.h"
#include "talveno_application.h"
#include "trend_window.h"
#include "ui_kit.h"
#include "user_dialogs.h"

using namespace talveno;
using namespace talveno::console;

namespace {

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Save(QWidget& widget, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

class NoDialogs final : public UserDialogs {
public:
    void showMessage(const QString&, const QString& text, BoxIcon, const QString&) override {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    }
    void showNotice(QWidget*, const QString& title, const QString& text, BoxIcon icon) override {
        showMessage(title, text, icon, {});
    }
    // The question as Qt shows it, saved as a picture; answered No.
    bool ask(const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
        box.show();
        Wait(200);
        questionSaved = Save(box, out, "convert-offer.png");
        return false;
    }
    QString openFileName(const FileDialogRequest&) override { return answer; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString answer;
    QDir out;
    bool questionSaved = false;
};

// Plays nothing: the picture shows a row's button while it plays.
class SilentPlayer final : public MessagePlayer {
public:
    QString play(const QString&) override { return {}; }
    void stop() override {}
};

// A second of a 44.1 kHz stereo recording (silence), as the operator might
// choose one: the load page refuses it and offers to convert it.
void WriteRecording(const QString& path) {
    const std::uint32_t rate = 44100;
    const std::uint32_t bytes = rate * 4;
    QByteArray wav("RIFF");
    const auto put = [&wav](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    put(36 + bytes, 4);
    wav.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);  // stereo
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    wav.append("data");
    put(bytes, 4);
    wav.append(QByteArray(static_cast<qsizetype>(bytes), '\0'));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(wav);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TalvenoApplication app(argc, argv);
    // The boxes' buttons in the interface's language, as the console has them.
    (void)InstallQtTranslations(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: talveno_screenshots DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));

    devsim::Simulator device;
    if (!device.ok()) {
        std::fprintf(stderr, "no simulated device: %s\n", device.error().c_str());
        return 1;
    }
    NoDialogs dialogs;
    dialogs.out = out;
    SilentPlayer player;
    ConsoleOptions options;
    options.player = &player;
    const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    options.port = QString::fromStdString(port);
    options.portPaths = {{port, device.portPath()}};
    TMainForm form(dialogs, options);
    form.show();
    auto* pages = form.findChild<PageControl*>(QStringLiteral("PageControl"));
    bool ok = true;

    // The trend of the drifting inputs, with the thresholds typed on the
    // configuration page after the device's record was read, and the
    // exchange log beside it.
    auto* config = form.findChild<ConfigPage*>(QStringLiteral("pConfig"));
    pages->setCurrentIndex(2);
    config->btLoadConfClick();
    config->edADC[0]->setText(QStringLiteral("120"));
    config->edADC[1]->setText(QStringLiteral("60"));
    form.findChild<QAction*>(QStringLiteral("mnExchangeLog"))->trigger();
    form.findChild<QAction*>(QStringLiteral("mnTrend"))->trigger();
    // Windows of their own: found among the top-level ones.
    TrendWindow* trend = nullptr;
    ExchangeLogWindow* exchangeLog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("TrendForm")) {
            trend = static_cast<TrendWindow*>(window);
        } else if (window->objectName() == QStringLiteral("ExchangeLogForm")) {
            exchangeLog = static_cast<ExchangeLogWindow*>(window);
        }
    }
    if (trend == nullptr || exchangeLog == nullptr) {
        std::fprintf(stderr, "the trend or the exchange log did not open\n");
        return 1;
    }
    pages->setCurrentIndex(0);
    Wait(40000);
    ok = Save(*trend, out, "trend-window.png") && ok;

    // The status page in remote control, one input driven from the screen.
    Wait(500);
    auto* status = form.findChild<StatusPage*>(QStringLiteral("pDebug"));
    status->btGrand->click();
    Wait(1000);
    status->BitBtn[2]->click();
    status->trackFuel->setValue(150);
    Wait(2500);  // the clock and a few polls
    ok = Save(form, out, "status-page.png") && ok;
    status->btGrand->click();
    Wait(1000);

    // The load page with the sample messages chosen; the rows name them
    // relative to the program's folder, which the load page works from.
    pages->setCurrentIndex(1);
    auto* load = form.findChild<LoadPage*>(QStringLiteral("pLoad"));
    const QDir samples(QStringLiteral(TALVENO_SAMPLE_DIR));
    const QDir wav(MessageFolder());
    const QStringList files = samples.entryList({QStringLiteral("*.wav")}, QDir::Files);
    for (int n = 0; n < files.size() && n < kMessageCount; ++n) {
        QFile::remove(wav.filePath(files[n]));
        (void)QFile::copy(samples.filePath(files[n]), wav.filePath(files[n]));
        dialogs.answer = wav.filePath(files[n]);
        load->btOpenFileClick(n);
        // The row shows the name relative to the program's folder.
        auto& row = load->rows[static_cast<std::size_t>(n)];
        row.stName->setText(QStringLiteral("WAV/") + files[n]);
        row.stName->setToolTip(row.stName->text());
        load->rows[static_cast<std::size_t>(n)].tick->setChecked(n > 0);
    }
    load->playClick(3);  // the fourth message plays
    Wait(300);
    ok = Save(form, out, "load-page.png") && ok;
    load->playClick(3);

    // A recording in another format: the format box, then the offer to
    // convert it (saved by the dialogs above).
    const QString recording =
        QDir(QDir::tempPath()).filePath(QStringLiteral("talveno-recording.wav"));
    WriteRecording(recording);
    dialogs.answer = recording;
    load->btOpenFileClick(14);
    QFile::remove(recording);
    ok = (dialogs.questionSaved || !ConversionOffered()) && ok;

    // A load under way: the progress window with its Stop button, taken
    // during the second message's pages; then Stop ends the batch.
    for (auto& row : load->rows) {
        row.tick->setChecked(false);
    }
    load->rows[1].tick->setChecked(true);
    load->rows[2].tick->setChecked(true);
    TLoadForm& progress = form.loadForm();
    QTimer shot;
    shot.setInterval(100);
    QObject::connect(&shot, &QTimer::timeout, [&] {
        if (progress.isVisible() && progress.lbSector->text() == QStringLiteral("1") &&
            progress.lbPage->text().toInt() >= 80) {
            shot.stop();
            ok = Save(progress, out, "load-progress.png") && ok;
            progress.btStop->click();
        }
    });
    shot.start();
    load->btLoadClick();
    shot.stop();
    Wait(300);

    // The log's last frames: the end of the load's pages, flash mode off.
    exchangeLog->refresh();
    ok = Save(*exchangeLog, out, "exchange-log.png") && ok;
    trend->close();
    exchangeLog->close();

    pages->setCurrentIndex(2);
    Wait(300);
    ok = Save(form, out, "config-page.png") && ok;

    form.close();
    return ok ? 0 : 1;
}
