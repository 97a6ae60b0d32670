// SPDX-License-Identifier: MIT
// "Образ устройства": an image opened onto the load page's rows and the
// configuration page, saved back, and written whole into the simulated device.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <algorithm>
#include <fstream>

#include "config_page.h"
#include "image_file.h"
#include "link_frame.h"
#include "load_console.h"
#include "load_form.h"

namespace talveno::console {
namespace {

using testing_support::Ramp;
using testing_support::WavBytes;

// The default record with its own thresholds, as a page would make it.
protocol::ConfigRecord SiteRecord() {
    // SiteRecord gives each message its own sensor numbers, sets every enable to 15 and the level
    // to 15 on even messages, and sets thresholds of 42 and 201. Running the encoded config
    // through RecordThroughPage makes it equal to what a page would save, so the comparisons after
    // opening and saving can be exact.
    protocol::DeviceConfig config;
    for (std::size_t i = 0; i < kConfigMessages; ++i) {
        config.messSensor1[i] = static_cast<std::uint8_t>(i + 1);
        config.messSensor2[i] = static_cast<std::uint8_t>(i + 2);
        config.senseEn[i] = 15;
        config.senseAct[i] = i % 2 == 0 ? 15 : 0;
    }
    config.adcThreshold = {42, 201};
    return RecordThroughPage(protocol::EncodeConfig(config));
}

// ImageConsole adds three things to LoadConsole: the configuration page found by its object name,
// a helper that writes an image file into the test folder, and a way to trigger the form's menu
// actions.
struct ImageConsole : LoadConsole {
    explicit ImageConsole(const std::string& com1) : LoadConsole(com1) {
        config = form->findChild<ConfigPage*>(QStringLiteral("pConfig"));
    }
    QString writeImage(const char* name, const image::DeviceImage& made) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // An empty string from WriteImageFile means the file was written. The returned path is
        // then used as a dialog answer.
        EXPECT_EQ(image::WriteImageFile(path.toStdString(), made), "");
        return path;
    }
    // The answer is queued before the trigger so the file dialog the action opens can take it. An
    // empty answer queues nothing, for actions that ask no file. ASSERT_NE here only leaves menu,
    // not the calling test.
    void menu(const char* action, const QString& answer = {}) {
        if (!answer.isEmpty()) {
            dialogs.fileAnswers.push_back(answer);
        }
        QAction* item = form->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
    }
    ConfigPage* config = nullptr;
};

TEST(DeviceImageMenu, OpensAnImageOntoBothPagesAndSavesThemAsOne) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    ImageConsole c(device.portPath());
    image::DeviceImage made;
    made.config = SiteRecord();
    made.messages.push_back({1, "Пожар", "этаж 2", "fire.wav", WavBytes(Ramp(3000, 1))});
    made.messages.push_back({9, "", "", "door.wav", WavBytes(Ramp(1001, 2))});
    // Row 4 is filled before opening. The image replaces all rows, so row 4 must end up empty and
    // unticked.
    c.choose(4, c.wav("old.wav", Ramp(100)));  // a row the image does not hold
    c.menu("mnImageOpen", c.writeImage("site.tvimg", made));

    // An empty box list means the image opened without any message to the operator.
    EXPECT_TRUE(c.dialogs.boxes.empty());
    for (const int n : {1, 9}) {
        const LoadPage::Row& row = c.page->rows[static_cast<std::size_t>(n)];
        EXPECT_FALSE(row.stName->text().isEmpty()) << n;
        EXPECT_TRUE(row.tick->isChecked()) << n;
        EXPECT_EQ(row.fileMark->brushColor(), clLime) << n;
    }
    EXPECT_TRUE(c.page->rows[4].stName->text().isEmpty());
    EXPECT_FALSE(c.page->rows[4].tick->isChecked());
    EXPECT_EQ(c.config->edADC[0]->text(), QStringLiteral("42"));
    EXPECT_EQ(c.config->edADC[1]->text(), QStringLiteral("201"));
    // Both pages carry the lbImage label, naming the opened file and shown.
    for (QWidget* page : {static_cast<QWidget*>(c.page), static_cast<QWidget*>(c.config)}) {
        const auto* mark = page->findChild<QLabel*>(QStringLiteral("lbImage"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->text(), QStringLiteral("Из образа: site.tvimg"));
        EXPECT_FALSE(mark->isHidden());
    }

    // Saved again: the same sounds, names and record.
    const QString saved = c.folder.filePath(QStringLiteral("saved.tvimg"));
    // Saving writes the pages back as one image. Reading it again must give the same record byte
    // for byte, plus each message's number, sound, name and note.
    c.menu("mnImageSave", saved);
    EXPECT_TRUE(c.dialogs.boxes.empty());
    const image::ImageDecoding read = image::ReadImageFile(saved.toStdString());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.image.config, made.config);
    ASSERT_EQ(read.image.messages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.image.messages[i].number, made.messages[i].number);
        EXPECT_EQ(read.image.messages[i].sound, made.messages[i].sound);
        EXPECT_EQ(read.image.messages[i].name, made.messages[i].name);
        EXPECT_EQ(read.image.messages[i].note, made.messages[i].note);
    }
    // Opening and saving only touch files: the device saw no request, or only status polls.
    EXPECT_TRUE(device.requests().empty() ||
                std::all_of(device.requests().begin(), device.requests().end(),
                            [](const auto& r) { return r.command == protocol::CMD_STATUS; }));
}

TEST(DeviceImageMenu, WritesTheMessagesThenTheConfigurationAndReadsItBack) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    ImageConsole c(device.portPath());
    image::DeviceImage made;
    made.config = SiteRecord();
    const Bytes data = Ramp(2999, 7);
    made.messages.push_back({6, "", "", "", WavBytes(data)});
    c.menu("mnImageOpen", c.writeImage("one.tvimg", made));
    // Requests and boxes are cleared after opening so the checks below count only what the write
    // did.
    device.clearRequests();
    c.dialogs.boxes.clear();

    c.menu("mnImageWrite");
    EXPECT_EQ(device.sector(6), ExpectedSector(data));
    // The device must hold the image's record in the form OutgoingRecord gives it for sending.
    EXPECT_EQ(device.config(), protocol::OutgoingRecord(made.config));
    EXPECT_FALSE(device.flashMode());
    // Flash mode in, erase, pages, flash mode out; then write and read back.
    std::vector<std::uint8_t> order;
    // Status polls and repeats of the same command in a row are folded away, so each phase appears
    // once in order.
    for (const auto& r : device.requests()) {
        if (r.command != protocol::CMD_STATUS && (order.empty() || order.back() != r.command)) {
            order.push_back(r.command);
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_FLASH_MODE,
                                         protocol::CMD_CONFIG_WRITE, protocol::CMD_CONFIG_READ}));
    // Exactly one box reports the result, and the load form is closed once the write ends.
    ASSERT_EQ(c.dialogs.boxes.size(), 1u);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("Образ устройства"));
    EXPECT_TRUE(
        c.dialogs.boxes[0].text.contains(QStringLiteral("конфигурация записана и проверена")))
        << c.dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(c.form->loadForm().isVisible());
}

TEST(DeviceImageMenu, NoConfigurationWhenAMessageDidNotLoad) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    ImageConsole c(device.portPath());
    image::DeviceImage made;
    made.config = SiteRecord();
    made.messages.push_back({2, "", "", "", WavBytes(Ramp(500, 3))});
    c.menu("mnImageOpen", c.writeImage("one.tvimg", made));
    const auto before = device.config();
    // The simulator drops replies to the sector erase, so loading message 2 cannot succeed.
    device.setFaults(devsim::DropReplies(protocol::CMD_SECTOR_ERASE, 0));
    device.clearRequests();
    c.dialogs.boxes.clear();
    // The erase's wait runs out on the clock run ahead.
    c.ahead.start([&] { return CountCommands(device)[protocol::CMD_SECTOR_ERASE] >= 1; });

    c.menu("mnImageWrite");
    c.ahead.stop();
    // The unchanged config and the absence of any config write show that a failed message keeps
    // the configuration from being written.
    EXPECT_EQ(device.config(), before);
    for (const auto& r : device.requests()) {
        EXPECT_NE(r.command, protocol::CMD_CONFIG_WRITE);
    }
    ASSERT_FALSE(c.dialogs.boxes.empty());
    // The box names the failed message with two digits, "02".
    EXPECT_TRUE(c.dialogs.boxes.back().text.contains(QStringLiteral("сообщения 02 не загружены")))
        << c.dialogs.boxes.back().text.toStdString();
}

TEST(DeviceImageMenu, ADamagedImageIsRefusedAndThePagesStayAsTheyWere) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    ImageConsole c(device.portPath());
    image::DeviceImage made;
    made.config = SiteRecord();
    made.messages.push_back({3, "Дверь", "", "", WavBytes(Ramp(800, 4))});
    const QString path = c.writeImage("bad.tvimg", made);
    Bytes bytes;
    {
        std::ifstream in(path.toStdString(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // One bit is flipped 100 bytes before the trailer. The refusal detail shows this lands in
    // message 3's sound.
    bytes[bytes.size() - image::kTrailerSize - 100] ^= 0x01;
    testing_support::WriteFile(path.toStdString(), bytes);
    // Row 0 and the first threshold are set or read before opening so that, after the refusal, the
    // test can show neither page changed.
    const QString kept = c.wav("kept.wav", Ramp(100));
    c.choose(0, kept);
    const QString threshold = c.config->edADC[0]->text();
    c.dialogs.boxes.clear();

    c.menu("mnImageOpen", path);
    ASSERT_EQ(c.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(c.dialogs.boxes[0].detail.contains(
        QStringLiteral("message 03 (Дверь): its sound was changed")))
        << c.dialogs.boxes[0].detail.toStdString();
    // Row 0 still shows the kept file in native separators, and row 3 from the damaged image stays
    // empty.
    EXPECT_EQ(c.page->rows[0].stName->text(), QDir::toNativeSeparators(kept));
    EXPECT_TRUE(c.page->rows[3].stName->text().isEmpty());
    EXPECT_EQ(c.config->edADC[0]->text(), threshold);
    // The image label stays hidden, as no image was taken.
    EXPECT_TRUE(c.page->findChild<QLabel*>(QStringLiteral("lbImage"))->isHidden());
}

}  // namespace
}  // namespace talveno::console
