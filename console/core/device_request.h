// The one way a handler asks the device for something: prepare what the
// request carries, clear its reply flag, raise its request flag and wait
// within its bound. Flash mode, the sector erase, the page write and the
// configuration read and write all go through here.
#pragma once

#include <cstdint>

#include "device_wait.h"
#include "exchange_state.h"

namespace talveno::console {

enum class RequestKind {
    FlashModeIn,
    FlashModeOut,
    SectorErase,
    PageWrite,
    ConfigRead,   // the answer lands in configIncoming
    ConfigWrite,  // sends configEdited
};

struct DeviceRequest {
    RequestKind kind = RequestKind::ConfigRead;
    std::uint8_t sector = 0;  // SectorErase
    PagePayload page{};       // PageWrite

    static DeviceRequest Erase(std::uint8_t sector) {
        return {RequestKind::SectorErase, sector, {}};
    }
    static DeviceRequest Page(const PagePayload& page) { return {RequestKind::PageWrite, 0, page}; }
};

// The flags and the bound of each kind.
struct RequestRule {
    Flag request;
    Flag reply;
    WaitSetting wait;
};
[[nodiscard]] RequestRule RuleOf(RequestKind kind);

// Runs one request to its end on `state`; true when the device answered.
[[nodiscard]] bool RunRequest(ExchangeState& state, const DeviceRequest& request,
                              WaitContext& context);

// What the pages hold of the device session: the request, nothing more.
class DeviceRequester {
public:
    virtual ~DeviceRequester() = default;
    [[nodiscard]] virtual bool request(const DeviceRequest& request) = 0;
};

}  // namespace talveno::console
