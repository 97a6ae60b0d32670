// SPDX-License-Identifier: MIT
#include "pending_requests.h"

#include <algorithm>

namespace talveno::console {

// Ids start at 1 and only grow, so an id returned here is never reused for a later request.
std::uint64_t PendingRequests::add(RequestKind kind, std::uint8_t argument,
                                   std::span<const std::uint8_t> payload) {
    const std::uint8_t command = protocol::CommandOf(kind);
    // Runs before the append, so the new request is never removed by its own erase.
    std::erase_if(entries_, [command](const PendingRequest& r) {
        return r.abandoned && protocol::CommandOf(r.kind) == command;
    });
    PendingRequest request;
    request.id = nextId_++;
    request.kind = kind;
    request.argument = argument;
    request.payload.assign(payload.begin(), payload.end());
    entries_.push_back(std::move(request));
    return entries_.back().id;
}

PendingRequest* PendingRequests::find(std::uint64_t id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [id](const PendingRequest& r) { return r.id == id; });
    return it != entries_.end() ? &*it : nullptr;
}

void PendingRequests::release(std::uint64_t id) {
    PendingRequest* request = find(id);
    if (request == nullptr) {
        return;
    }
    // Raised without a reply: the entry is kept and marked abandoned instead of erased.
    if (request->raised && !request->reply) {
        request->abandoned = true;
        return;
    }
    std::erase_if(entries_, [id](const PendingRequest& r) { return r.id == id; });
}

PendingRequest* PendingRequests::dueFor(std::uint8_t command) {
    // The first due entry in asking order wins when more than one of a command is due.
    for (PendingRequest& r : entries_) {
        if (r.due && protocol::CommandOf(r.kind) == command) {
            return &r;
        }
    }
    return nullptr;
}

void PendingRequests::dropIfAbandoned(const PendingRequest& request) {
    if (request.abandoned) {
        // The id is copied first because `request` may refer to the list entry being erased;
        // reading it through the reference during the erase would touch a destroyed element.
        const std::uint64_t id = request.id;
        std::erase_if(entries_, [id](const PendingRequest& r) { return r.id == id; });
    }
}

bool PendingRequests::raised(RequestKind kind) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [kind](const PendingRequest& r) { return r.kind == kind && r.raised; });
}

}  // namespace talveno::console
