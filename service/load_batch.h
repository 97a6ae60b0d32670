// SPDX-License-Identifier: MIT
// The message load batch: flash mode in, every ticked row into its sector
// (erase, then 256 pages) in the order of the rows, #00 to #14, flash mode
// out. The console's load page and the command line's load both run it. A stop ends the batch after
// the request under way: the row it cut short fails, the rows not reached keep their ticks, and
// flash mode out still goes. It works on the rows, the progress window and the message boxes
// through the small interfaces below and asks the device through a DeviceRequester, so it runs
// without widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device_requester.h"
#include "flash_layout.h"
#include "wait_context.h"

namespace talveno::console {

using protocol::kMessageCount;
// What LoadMessageToSector returns when all 256 pages were acknowledged.
inline constexpr int LOAD_OK = 100;

// A message file that is not 16 bit, 8 kHz, mono, at most 65532 data bytes;
// shown when it is chosen and when it is loaded, in a box titled
// kErrorTitle.
inline constexpr const char* kWavFormatMessage =
    " Неверный формат файла ! \n\r ( требуется: 16 бит, 8 кГц, 1 канал, <4 сек )\n";
using protocol::kErrorTitle;

// A flash mode request went out more than once: the device switches on each
// request it gets, so its mode is unknown. Shown in a box titled kErrorTitle;
// the batch then sends nothing more.
inline constexpr const char* kFlashModeUnknownMessage =
    " Режим устройства неизвестен: запрос [VUZIR_EVARI] ушёл несколько раз. \n"
    " Устройство может остаться в режиме VUZIR_EVARI: выключите и включите его. ";

// A row's message when its turn comes.
struct RowMessage {
    enum class State {
        Missing,    // no file name, or the file cannot be opened: the row fails quietly
        BadFormat,  // not a message the device takes: kWavFormatMessage
        Ready,
    };
    State state = State::Missing;
    std::shared_ptr<const protocol::SectorImage> image;  // when Ready
};

// The console's rule: a name shorter than five characters is no file; the
// file's header is judged again, as the file may have changed since it was
// chosen.
[[nodiscard]] RowMessage ReadRowMessage(const std::string& fileName);

// The fifteen rows of the load page as the batch sees them.
class LoadRows {
public:
    virtual ~LoadRows() = default;
    // Read when the row's turn comes: the operator may tick rows meanwhile.
    [[nodiscard]] virtual bool ticked(int n) const = 0;
    // The row's file, its full path as the row shows it (UTF-8).
    [[nodiscard]] virtual std::string fileName(int n) const = 0;
    // The message the row loads, read when its turn comes.
    [[nodiscard]] virtual RowMessage message(int n) const { return ReadRowMessage(fileName(n)); }
    // The row's load starts: tick cleared, file and result marks silver.
    virtual void startRow(int n) = 0;
    // Result mark lime (loaded) or red.
    virtual void finishRow(int n, bool loaded) = 0;
};

// The progress window's labels and bar (UTF-8 texts).
class LoadProgress {
public:
    virtual ~LoadProgress() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setFile(const std::string& text) = 0;    // lbFile
    virtual void setSector(const std::string& text) = 0;  // lbSector
    virtual void setBytes(const std::string& text) = 0;   // lbBytes
    // lbPage: the pages acknowledged in the sector under way; nothing while
    // no page is written.
    virtual void setPages(std::optional<int> acknowledged) = 0;
    virtual void setBar(int bytes) = 0;  // pBar
    // The operator pressed "Стоп" (or Escape) in the progress window since
    // the batch began. Looked at after each acknowledged page and after the
    // erase: a request under way is never cut off.
    [[nodiscard]] virtual bool stopRequested() const = 0;
};

// A modal error box; returns when the operator has closed it.
class LoadAlerts {
public:
    virtual ~LoadAlerts() = default;
    virtual void showError(const std::string& title, const std::string& text) = 0;
    // The device did not answer a request of `kind`: its row's box.
    virtual void noAnswer(RequestKind kind) {
        const protocol::RequestSpec& entry = protocol::SpecOf(kind);
        showError(std::string(entry.failureTitle), std::string(entry.noAnswer));
    }
    // A flash mode request of `kind` went out more than once (`replied`: the
    // device answered one of them): kFlashModeUnknownMessage, after the
    // request's text when nothing answered.
    virtual void modeUnknown(RequestKind kind, bool replied) {
        showError(std::string(protocol::SpecOf(kind).failureTitle), ModeUnknownText(kind, replied));
    }
    [[nodiscard]] static std::string ModeUnknownText(RequestKind kind, bool replied) {
        return (replied ? std::string() : std::string(protocol::SpecOf(kind).noAnswer) + "\n") +
               kFlashModeUnknownMessage;
    }
};

class LoadBatch {
public:
    LoadBatch(LoadRows& rows, LoadProgress& progress, LoadAlerts& alerts, DeviceRequester& device,
              WaitContext& context)
        : rows_(rows), progress_(progress), alerts_(alerts), device_(device), context_(context) {}

    // btLoadClick's part: a new byte count, then the whole batch.
    void Run();
    void LoadMessages();
    // Erases sector n and writes row n's message into it page by page.
    // LOAD_OK when all pages were acknowledged, else 0.
    int LoadMessageToSector(int n);

    // Bytes acknowledged since Run began.
    [[nodiscard]] std::int32_t bytesLoaded() const { return bytesLoaded_; }
    // How the last batch went, for a caller that reports it.
    [[nodiscard]] bool flashModeIn() const { return flashModeIn_; }
    [[nodiscard]] bool flashModeOut() const { return flashModeOut_; }
    // A request found the line gone: the batch ended there, and flash mode out
    // was not asked for, as nothing can reach the device any more.
    [[nodiscard]] bool lineLost() const { return lineLost_; }
    // The batch ended on a stop before every ticked row was loaded.
    [[nodiscard]] bool stopped() const { return stopped_; }
    // A flash mode request went out more than once (kFlashModeUnknownMessage):
    // the load never counts as done then.
    [[nodiscard]] bool modeUnknown() const { return modeUnknown_; }

private:
    // The request, with its phase text shown; false (after its box) when
    // the device did not answer or the request went out more than once.
    bool SwitchFlashMode(RequestKind kind);
    [[nodiscard]] RequestResult Ask(const DeviceRequest& request);
    void Alert(RequestKind kind);

    LoadRows& rows_;
    LoadProgress& progress_;
    LoadAlerts& alerts_;
    DeviceRequester& device_;
    WaitContext& context_;
    std::int32_t bytesLoaded_ = 0;
    bool flashModeIn_ = false;
    bool flashModeOut_ = false;
    bool lineLost_ = false;
    bool stopped_ = false;
    bool modeUnknown_ = false;
};

}  // namespace talveno::console
