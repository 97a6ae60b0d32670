// SPDX-License-Identifier: MIT
// The requests the console's handlers asked for and whose answer has not been
// collected, in the order they were asked. A handler adds its request and
// waits; the exchange scheduler takes the raised ones whose page is shown
// (the last one taken in a pass is the one that goes out, and only it is due);
// the reply dispatcher hands a reply to the due request of its command. A
// request asked for again replaces its earlier copy, so a late reply to that
// one is never taken for the new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <vector>

#include "request_table.h"

namespace talveno::console {

using protocol::RequestKind;

struct PendingRequest {
    std::uint64_t id = 0;
    RequestKind kind = RequestKind::ConfigRead;
    std::uint8_t argument = 0;
    std::vector<std::uint8_t> payload;
    // Waits for the scheduler to take it.
    bool raised = true;
    // Went out on the line and waits for its reply.
    bool due = false;
    // Its handler stopped waiting (the wait ran out before its page was
    // shown): it still goes out when the page comes back, and its reply is
    // then dropped.
    bool abandoned = false;
    // The reply's payload, once one came.
    std::optional<std::vector<std::uint8_t>> reply;
};

class PendingRequests {
public:
    // Adds a raised request at the end; abandoned copies of the same command
    // go, so one request of a command at most waits for its page.
    std::uint64_t add(RequestKind kind, std::uint8_t argument,
                      std::span<const std::uint8_t> payload);
    // The request of `id`; null when it is gone.
    [[nodiscard]] PendingRequest* find(std::uint64_t id);
    // The handler is done with it: answered or not yet taken requests go at
    // once; one still not taken stays, abandoned, and goes out with its page.
    void release(std::uint64_t id);
    // The due request a reply of `command` answers; null when none expects it.
    [[nodiscard]] PendingRequest* dueFor(std::uint8_t command);
    // Removes an answered request nobody waits for any more.
    void dropIfAbandoned(const PendingRequest& request);

    [[nodiscard]] std::list<PendingRequest>& entries() { return entries_; }
    [[nodiscard]] const std::list<PendingRequest>& entries() const { return entries_; }
    // Whether a request of `kind` waits for the scheduler (a page not shown).
    [[nodiscard]] bool raised(RequestKind kind) const;
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    std::list<PendingRequest> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace talveno::console
