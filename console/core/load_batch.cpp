#include "load_batch.h"

#include <filesystem>
#include <string_view>

#include "device_texts.h"
#include "wav_message.h"

namespace talveno::console {

namespace {

// After the last page, before the progress window goes.
constexpr Millis kAfterLoadPause{100};

// Characters, not bytes: a name is judged by what the operator sees.
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

std::filesystem::path PathOf(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

}  // namespace

void LoadBatch::Run() {
    bytesLoaded_ = 0;
    LoadMessages();
}

bool LoadBatch::SwitchFlashMode(RequestKind kind, const char* phase, std::string_view noAnswer) {
    progress_.show();
    progress_.setBar(0);
    progress_.setSector({});
    progress_.setBytes({});
    progress_.setPage({});
    progress_.setFile(phase);
    if (device_.request({kind, 0, {}})) {
        return true;
    }
    alerts_.showError(kErrorTitle, std::string(noAnswer));
    return false;
}

void LoadBatch::LoadMessages() {
    if (!SwitchFlashMode(RequestKind::FlashModeIn, " --- Выполняется [ VUZIR_EVARI IN ] ---",
                         kFlashInNoAnswer)) {
        progress_.hide();
        return;
    }
    for (int n = 0; n < kMessageCount; ++n) {
        if (progress_.stopRequested()) {
            break;
        }
        if (!rows_.ticked(n)) {
            continue;
        }
        rows_.startRow(n);
        const int result = LoadMessageToSector(rows_.fileName(n), n);
        rows_.finishRow(n, result == LOAD_OK);
    }
    // Out of flash mode after every batch that got in, whatever the rows gave.
    (void)SwitchFlashMode(RequestKind::FlashModeOut, " --- Выполняется [ VUZIR_EVARI OUT ] ---",
                          kFlashOutNoAnswer);
    progress_.hide();
}

int LoadBatch::LoadMessageToSector(const std::string& fileName, int n) {
    if (CharacterCount(fileName) < 5) {
        return 0;
    }
    // The header is judged again: the file may have changed since it was
    // chosen. A sector is never erased for a file that will not be written.
    const MessageFile file = ReadMessageFile(PathOf(fileName));
    if (!file.opened) {
        return 0;
    }
    if (file.verdict != WavVerdict::Accepted) {
        alerts_.showError(kErrorTitle, kWavFormatMessage);
        return 0;
    }

    const auto sector = static_cast<std::uint8_t>(n);
    const std::string sectorText = std::to_string(n);
    progress_.show();
    progress_.setFile(" --- Выполняется стирание сектора... ---");
    progress_.setSector(sectorText);
    progress_.setPage({});
    progress_.setBar(0);
    if (!device_.request(DeviceRequest::Erase(sector))) {
        alerts_.showError(kErrorTitle, std::string(kEraseNoAnswer));
        progress_.hide();
        return 0;
    }
    if (progress_.stopRequested()) {
        progress_.hide();
        return 0;
    }

    progress_.setBar(0);
    progress_.setBytes("0");
    progress_.setSector(sectorText);
    progress_.setFile(fileName);

    int acknowledged = 0;
    for (std::size_t p = 0; p < kPagesPerSector; ++p) {
        // Each page is asked for as soon as the one before was acknowledged:
        // the reply and the next request then share one exchange cycle.
        const PagePayload page =
            BuildPagePayload(*file.image, sector, static_cast<std::uint8_t>(p));
        if (!device_.request(DeviceRequest::Page(page))) {
            alerts_.showError("WARNING...", std::string(kPageNoAnswer));
            progress_.hide();
            break;
        }
        ++acknowledged;
        bytesLoaded_ += static_cast<std::int32_t>(kPageDataSize);
        progress_.setBar(static_cast<int>(kPageDataSize) * acknowledged);
        progress_.setBytes(std::to_string(bytesLoaded_));
        progress_.setPage(std::to_string(acknowledged));
        if (progress_.stopRequested()) {
            break;
        }
    }

    context_.serveFor(kAfterLoadPause);
    progress_.hide();
    return acknowledged == static_cast<int>(kPagesPerSector) ? LOAD_OK : 0;
}

}  // namespace talveno::console
