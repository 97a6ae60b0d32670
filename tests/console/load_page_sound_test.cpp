// SPDX-License-Identifier: MIT
// The load page's sound: each row's length and play button, files dropped
// on a row, and a refused recording converted into one the device takes.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMimeData>
#include <QUrl>
#include <cmath>
#include <memory>

#include "load_console.h"
#include "load_page_texts.h"
#include "message_conversion.h"
#include "message_length.h"
#include "message_player.h"
#include "qt_pump.h"
#include "stop_at_page.h"
#include "wav_message.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using testing_support::PumpFor;
using testing_support::PumpUntil;

const std::string kNoPort = "/dev/talveno-test-no-such-port";

struct LengthCase {
    std::uint32_t bytes;
    const char* text;
};

class MessageLength : public ::testing::TestWithParam<LengthCase> {};

// Cut to hundredths, so that the most the device holds reads 4.09.
TEST_P(MessageLength, InSecondsOfTheDevicesFourPointNine) {
    EXPECT_EQ(MessageLengthText(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Console, MessageLength,
                         ::testing::Values(LengthCase{0, "0.00 с"}, LengthCase{15999, "0.99 с"},
                                           LengthCase{37920, "2.37 с"},
                                           LengthCase{kMaxMessageBytes, "4.09 с"}));

TEST(LoadPage, ARowShowsItsLengthAndPlaysItsFile) {
    LoadConsole c(kNoPort);
    LoadPage::Row& row = c.page->rows[2];
    EXPECT_FALSE(row.play->isEnabled());  // no file yet
    const QString two = c.wav("two.wav", Bytes(37920, 3));
    c.choose(2, two);
    EXPECT_EQ(row.length->text(), QStringLiteral("2.37 с"));
    EXPECT_EQ(row.stName->toolTip(), QDir::toNativeSeparators(two));
    ASSERT_TRUE(row.play->isEnabled());

    QTest::mouseClick(row.play, Qt::LeftButton);
    EXPECT_EQ(c.player.played, std::vector<QString>{QDir::toNativeSeparators(two)});
    EXPECT_EQ(c.page->playingRow(), 2);
    EXPECT_EQ(row.play->text(), kStopSign);
    // Again: stopped.
    const int stops = c.player.stops;
    QTest::mouseClick(row.play, Qt::LeftButton);
    EXPECT_GT(c.player.stops, stops);
    EXPECT_EQ(c.page->playingRow(), -1);
    EXPECT_EQ(row.play->text(), kPlaySign);
    EXPECT_EQ(c.player.played.size(), 1U);

    // Another row's button ends this sound and plays its own, which ends by
    // itself after its length.
    const QString tenth = c.wav("tenth.wav", Bytes(1600, 5));
    c.choose(4, tenth);
    QTest::mouseClick(row.play, Qt::LeftButton);
    QTest::mouseClick(c.page->rows[4].play, Qt::LeftButton);
    EXPECT_EQ(c.page->playingRow(), 4);
    EXPECT_EQ(row.play->text(), kPlaySign);
    ASSERT_EQ(c.player.played.size(), 3U);
    EXPECT_EQ(c.player.played[2], QDir::toNativeSeparators(tenth));
    EXPECT_TRUE(PumpUntil([&] { return c.page->playingRow() == -1; }, 3s));
    EXPECT_EQ(c.page->rows[4].play->text(), kPlaySign);
}

// Without a sound output the play button says so and stays a play button;
// the sound is not taken for playing.
TEST(LoadPage, PlayWithoutASoundOutputIsSaid) {
    LoadConsole c(kNoPort);
    c.player.refusal = kNoAudioOutputText;
    const QString two = c.wav("two.wav", Bytes(3200, 3));
    c.choose(2, two);
    c.dialogs.boxes.clear();
    QTest::mouseClick(c.page->rows[2].play, Qt::LeftButton);
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].text, kNoAudioOutputText);
    EXPECT_EQ(c.page->playingRow(), -1);
    EXPECT_EQ(c.page->rows[2].play->text(), kPlaySign);
}

// The system's own player: where the system has no sound output (a server
// without sound, this test's machine as a rule) it says so instead of
// playing into nothing; where it has one, it plays.
TEST(MessagePlayer, TheSystemsPlayerSaysWhenThereIsNoOutput) {
    LoadConsole c(kNoPort);
    const QString file = c.wav("one.wav", Bytes(1600, 1));
    const std::unique_ptr<MessagePlayer> player = MakeMessagePlayer();
    const QString refused = player->play(file);
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_EQ(refused, kNoAudioOutputText);
    } else {
        EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
    }
    player->stop();
}

// The file dialog offers the device's messages first, then every sound file
// this build converts, then all files.
TEST(LoadPage, TheFileDialogOffersSoundFilesAndAllFiles) {
    LoadConsole c(kNoPort);
    c.dialogs.fileAnswers.push_back(QString());  // cancelled
    QTest::mouseClick(c.page->rows[1].button, Qt::LeftButton);
    ASSERT_EQ(c.dialogs.requests.size(), 1U);
    const QStringList filters = c.dialogs.requests[0].filter.split(QStringLiteral(";;"));
    ASSERT_GE(filters.size(), 2);
    EXPECT_EQ(filters.first(), QStringLiteral("Файлы Windows PCM 16bit 8kHz (*.wav)"));
    EXPECT_EQ(filters.last(), QStringLiteral("Все файлы (*)"));
    if (ConversionOffered()) {
        ASSERT_EQ(filters.size(), 3);
        EXPECT_TRUE(filters[1].startsWith(QStringLiteral("Звуковые файлы (")));
        for (const char* pattern : {"*.wav", "*.flac", "*.ogg", "*.aiff"}) {
            EXPECT_TRUE(filters[1].contains(QString::fromLatin1(pattern))) << pattern;
        }
    }
}

// A file no library reads: after the format box and the question, a Russian
// box says why, with the library's words in its details; the row keeps what
// it had.
TEST(LoadPage, AConversionThatFailsIsSaidInRussian) {
    if (!ConversionOffered()) {
        GTEST_SKIP() << "a build without conversion asks nothing";
    }
    LoadConsole c(kNoPort);
    const QString notes = c.wav("notes.mp3", Bytes(64, 0x5A));
    {
        QFile file(notes);  // not even a WAV header: plain bytes
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(400, 'x'));
    }
    c.dialogs.boxes.clear();
    c.dialogs.answers.assign({true});
    c.choose(3, notes);
    ASSERT_EQ(c.dialogs.questions.size(), 1U);
    EXPECT_EQ(c.dialogs.questions[0].title, QStringLiteral("Подтверждение"));
    ASSERT_EQ(c.dialogs.boxes.size(), 2U);
    EXPECT_EQ(c.dialogs.boxes[1].title, QStringLiteral("Преобразование"));
    EXPECT_TRUE(c.dialogs.boxes[1].text.startsWith(QStringLiteral("Файл не преобразовать")));
    EXPECT_FALSE(c.dialogs.boxes[1].detail.isEmpty());
    EXPECT_TRUE(c.page->rows[3].stName->text().isEmpty());
}

// A file dropped on a row is chosen for that row, with the same checks as
// "..."; a drop beside the rows chooses nothing.
TEST(LoadPage, AFileDroppedOnARowIsChosenForIt) {
    LoadConsole c(kNoPort);
    c.dialogs.boxes.clear();
    const auto drop = [&](const QString& path, QPoint at) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.page, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.page, &dropped);
        PumpFor(50ms);
        return enter.isAccepted() && dropped.isAccepted();
    };
    const QPoint rowSix = c.page->rows[6].stName->geometry().center();
    const QString good = c.wav("good.wav", Bytes(800, 1));
    EXPECT_TRUE(drop(good, rowSix));
    EXPECT_EQ(c.page->rows[6].stName->text(), QDir::toNativeSeparators(good));
    EXPECT_EQ(c.page->rows[6].length->text(), QStringLiteral("0.05 с"));
    EXPECT_EQ(c.page->rows[6].fileMark->brushColor(), clLime);
    EXPECT_TRUE(c.dialogs.boxes.empty());

    EXPECT_TRUE(drop(c.wav("stereo.wav", Bytes(100, 7), {2, 8000, 16, -1}), rowSix));
    EXPECT_EQ(c.page->rows[6].stName->text(), QDir::toNativeSeparators(good));
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].text, kFormatMessage);

    EXPECT_FALSE(drop(good, QPoint(300, 2)));  // above the rows
    EXPECT_TRUE(c.page->rows[0].stName->text().isEmpty());
}

// A 16-bit stereo recording at 44.1 kHz: `seconds` of a 440 Hz tone.
Bytes Recording(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    Bytes data;
    data.reserve(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(
            std::lround(12000 * std::sin(2 * 3.141592653589793 * 440 * i / 44100.0)));
        for (int channel = 0; channel < 2; ++channel) {
            data.push_back(static_cast<std::uint8_t>(v & 0xFF));
            data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    return data;
}

struct ConversionCase {
    const char* name;
    double seconds;
    std::vector<bool> answers;  // to the questions, in turn
    std::size_t questions;      // asked
    std::int64_t dataBytes;     // of the file chosen; -1: none chosen
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionOffer : public ::testing::TestWithParam<ConversionCase> {};

// After the format box (unchanged), the console offers to convert; on Yes the
// converted file goes into the WAV folder and is chosen for the row, and it
// loads byte for byte; on No the row keeps what it had.
TEST_P(ConversionOffer, AfterTheFormatBox) {
    const ConversionCase& k = GetParam();
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    const QString source = c.wav("take one.wav", Recording(k.seconds), {2, 44100, 16, -1});
    c.dialogs.boxes.clear();
    c.dialogs.answers.assign(k.answers.begin(), k.answers.end());
    c.choose(5, source);

    ASSERT_FALSE(c.dialogs.boxes.empty());
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("ОШИБКА..."));
    EXPECT_EQ(c.dialogs.boxes[0].text, kFormatMessage);
    EXPECT_EQ(c.dialogs.boxes.size(), 1U);
    if (!ConversionOffered()) {
        // A build without conversion asks nothing.
        EXPECT_TRUE(c.dialogs.questions.empty());
        return;
    }
    ASSERT_EQ(c.dialogs.questions.size(), k.questions);
    EXPECT_EQ(c.dialogs.questions[0].text,
              QStringLiteral("Преобразовать файл в формат устройства (8 кГц, 16 бит, моно)?"));
    if (k.questions > 1) {
        EXPECT_EQ(c.dialogs.questions[1].text, kCutQuestion);
        EXPECT_TRUE(kCutQuestion.contains(QStringLiteral("4.09 с")));
    }
    LoadPage::Row& row = c.page->rows[5];
    const QString converted = QDir(c.wavFolder()).filePath(QStringLiteral("take one-8k.wav"));
    if (k.dataBytes < 0) {
        EXPECT_TRUE(row.stName->text().isEmpty());
        EXPECT_EQ(row.fileMark->brushColor(), clSilver);
        EXPECT_FALSE(QFileInfo::exists(converted));
        return;
    }
    EXPECT_EQ(row.stName->text(), QDir::toNativeSeparators(converted));
    EXPECT_EQ(row.fileMark->brushColor(), clLime);
    const MessageFile file = ReadMessageFile(FsPath(converted));
    ASSERT_EQ(file.verdict, WavVerdict::Accepted);
    EXPECT_EQ(file.header.dataSize, static_cast<std::uint32_t>(k.dataBytes));
    EXPECT_EQ(row.length->text(), MessageLengthText(file.header.dataSize));

    // The converted file is the one loaded: its first pages land as its image
    // says (the whole load byte for byte is LoadPage's own test).
    row.tick->setChecked(true);
    StopAtPage stop(c.form->loadForm(), 4);
    c.load();
    EXPECT_TRUE(stop.pressed());
    EXPECT_EQ(c.dialogs.boxes.size(), 1U);
    const auto stored = device.sector(5);
    ASSERT_TRUE(file.image);
    constexpr std::ptrdiff_t kLanded = 4 * 256;
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + kLanded, file.image->begin()));
    // The sound is there, not silence.
    EXPECT_NE(std::count(stored.begin(), stored.begin() + kLanded, 0), kLanded);
}

INSTANTIATE_TEST_SUITE_P(
    Console, ConversionOffer,
    ::testing::Values(ConversionCase{"Yes", 1.0, {true}, 1, 16000},
                      ConversionCase{"No", 1.0, {false}, 1, -1},
                      ConversionCase{"LongerCut", 5.0, {true, true}, 2, kMaxMessageBytes},
                      ConversionCase{"LongerNotCut", 5.0, {true, false}, 2, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertedName, NeverOverAnExistingFile) {
    QTemporaryDir folder;
    const QString first = ConvertedName(folder.path(), QStringLiteral("/x/take.mp3"));
    EXPECT_EQ(first, folder.filePath(QStringLiteral("take-8k.wav")));
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(ConvertedName(folder.path(), QStringLiteral("/y/take.wav")),
              folder.filePath(QStringLiteral("take-8k-2.wav")));
}

}  // namespace
}  // namespace talveno::console
