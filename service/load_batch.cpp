// SPDX-License-Identifier: MIT
#include "load_batch.h"

#include <string_view>

#include "utf8_path.h"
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

std::string Text(std::string_view text) {
    return std::string(text);
}

}  // namespace

RowMessage ReadRowMessage(const std::string& fileName) {
    if (CharacterCount(fileName) < 5) {
        return {};
    }
    MessageFile file = ReadMessageFile(fileio::PathFromUtf8(fileName));
    if (!file.opened) {
        return {};
    }
    if (file.verdict != WavVerdict::Accepted) {
        return {RowMessage::State::BadFormat, nullptr};
    }
    return {RowMessage::State::Ready, std::move(file.image)};
}

void LoadBatch::Run() {
    bytesLoaded_ = 0;
    flashModeIn_ = false;
    flashModeOut_ = false;
    lineLost_ = false;
    stopped_ = false;
    modeUnknown_ = false;
    LoadMessages();
}

RequestResult LoadBatch::Ask(const DeviceRequest& request) {
    const RequestResult result = device_.request(request).result;
    if (result == RequestResult::LineFailed) {
        lineLost_ = true;
    }
    return result;
}

void LoadBatch::Alert(RequestKind kind) {
    alerts_.noAnswer(kind);
}

bool LoadBatch::SwitchFlashMode(RequestKind kind) {
    progress_.show();
    progress_.setBar(0);
    progress_.setSector({});
    progress_.setBytes({});
    progress_.setPages(std::nullopt);
    progress_.setFile(Text(protocol::SpecOf(kind).phase));
    const RequestResult result = Ask(DeviceRequest::Plain(kind));
    if (device_.lastRequestSends() > 1) {
        // Even with a reply: it may answer the first request and the device
        // have switched back on the second.
        modeUnknown_ = true;
        alerts_.modeUnknown(kind, result == RequestResult::Replied);
        return false;
    }
    if (result == RequestResult::Replied) {
        return true;
    }
    Alert(kind);
    return false;
}

void LoadBatch::LoadMessages() {
    flashModeIn_ = SwitchFlashMode(RequestKind::FlashModeIn);
    if (!flashModeIn_) {
        progress_.hide();
        return;
    }
    for (int n = 0; n < kMessageCount && !lineLost_; ++n) {
        if (!rows_.ticked(n)) {
            continue;
        }
        // A stop cuts the batch short only where a ticked row is left: one
        // that came with the last page of the last ticked row ends nothing.
        if (progress_.stopRequested()) {
            stopped_ = true;
            break;
        }
        rows_.startRow(n);
        const int result = LoadMessageToSector(n);
        rows_.finishRow(n, result == LOAD_OK);
    }
    if (lineLost_) {
        Alert(RequestKind::FlashModeOut);
    } else if (!modeUnknown_) {
        // Out of flash mode after every batch that got in, whatever the rows gave.
        flashModeOut_ = SwitchFlashMode(RequestKind::FlashModeOut);
    }
    progress_.hide();
}

int LoadBatch::LoadMessageToSector(int n) {
    // A sector is never erased for a message that will not be written.
    const RowMessage message = rows_.message(n);
    if (message.state == RowMessage::State::Missing) {
        return 0;
    }
    if (message.state == RowMessage::State::BadFormat) {
        alerts_.showError(Text(kErrorTitle), kWavFormatMessage);
        return 0;
    }

    const auto sector = static_cast<std::uint8_t>(n);
    const std::string sectorText = std::to_string(n);
    progress_.show();
    progress_.setFile(Text(protocol::SpecOf(RequestKind::SectorErase).phase));
    progress_.setSector(sectorText);
    progress_.setPages(std::nullopt);
    progress_.setBar(0);
    if (Ask(DeviceRequest::Erase(sector)) != RequestResult::Replied) {
        Alert(RequestKind::SectorErase);
        progress_.hide();
        return 0;
    }
    if (progress_.stopRequested()) {
        stopped_ = true;
        progress_.hide();
        return 0;
    }

    progress_.setBar(0);
    progress_.setBytes("0");
    progress_.setSector(sectorText);
    progress_.setFile(rows_.fileName(n));

    int acknowledged = 0;
    for (std::size_t p = 0; p < kPagesPerSector; ++p) {
        // Each page is asked for as soon as the one before was acknowledged:
        // the reply and the next request then share one exchange cycle.
        const protocol::PagePayload page =
            protocol::EncodePagePayload(*message.image, sector, static_cast<std::uint8_t>(p));
        if (Ask(DeviceRequest::Page(page)) != RequestResult::Replied) {
            Alert(RequestKind::PageWrite);
            progress_.hide();
            break;
        }
        ++acknowledged;
        bytesLoaded_ += static_cast<std::int32_t>(protocol::kPageSize);
        progress_.setBar(static_cast<int>(protocol::kPageSize) * acknowledged);
        progress_.setBytes(std::to_string(bytesLoaded_));
        progress_.setPages(acknowledged);
        if (progress_.stopRequested()) {
            stopped_ = acknowledged < static_cast<int>(kPagesPerSector);
            break;
        }
    }

    context_.serveFor(kAfterLoadPause);
    progress_.hide();
    return acknowledged == static_cast<int>(kPagesPerSector) ? LOAD_OK : 0;
}

}  // namespace talveno::console
