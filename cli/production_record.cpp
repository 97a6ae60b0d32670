// SPDX-License-Identifier: MIT
#include "production_record.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace talveno::cli {

// Three cases in order: an unknown mode overrides everything, then the message's own entry, else
// "not loaded" with the most specific reason at hand.
MessageVerdict VerdictOf(const LoadOutcome* outcome, int number, const std::string& portFailure) {
    MessageVerdict verdict;
    if (outcome != nullptr && outcome->modeUnknown) {
        // Whatever the pages gave, the device is not known to be usable.
        verdict.result = "mode unknown";
        verdict.error = kModeUnknownText;
        for (const MessageResult& r : outcome->messages) {
            // The loop does not stop, so the last entry with this number gives the seconds; none
            // leaves 0.
            verdict.seconds = r.number == number ? r.seconds : verdict.seconds;
        }
        return verdict;
    }
    if (outcome != nullptr) {
        for (const MessageResult& r : outcome->messages) {
            // Here the first entry with this number decides.
            if (r.number == number) {
                verdict.result = r.loaded ? "loaded" : "failed";
                verdict.error = r.failure;
                verdict.seconds = r.seconds;
                return verdict;
            }
        }
    }
    verdict.result = "not loaded";
    // The port's failure when nothing ran, else the load's failure, else "interrupted", else empty
    // when the load stopped short of this message without a reason.
    verdict.error = outcome == nullptr          ? portFailure
                    : !outcome->failure.empty() ? outcome->failure
                    : outcome->interrupted      ? std::string("interrupted")
                                                : std::string();
    return verdict;
}

std::string UtcText(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // floor rounds toward the past, so a time before the epoch still gets the earlier day and a
    // non-negative time of day.
    const auto ms = floor<milliseconds>(at);
    const auto day = floor<days>(ms);
    const year_month_day date(day);
    // The time of day left after the whole days: 45912345 ms is 12 hours, 45 minutes, 12 seconds
    // and 345 ms, printed "12:45:12.345".
    const hh_mm_ss time(ms - day);
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string ProductionRecordJson(const std::string& port, const std::string& file,
                                 const std::string& imageSha256, const image::DeviceImage& image,
                                 const ProductionRun& run) {
    using Json = nlohmann::ordered_json;
    const bool opened = run.portFailure.empty();
    Json messages = Json::array();
    for (const image::ImageMessage& m : image.messages) {
        const MessageVerdict verdict =
            VerdictOf(opened ? &run.load : nullptr, m.number, run.portFailure);
        messages.push_back({{"message", m.number},
                            {"name", m.name},
                            {"sha256", image::DigestHex(image::Sha256Of(m.sound))},
                            {"seconds", verdict.seconds},
                            {"result", verdict.result},
                            {"error", verdict.error}});
    }
    // Programmed needs all three: the port opened, the load ended with exit code 0, and the
    // configuration read back verified.
    const bool programmed = opened && run.load.exitCode == 0 && run.configVerified;
    std::string error = run.portFailure;
    if (error.empty()) {
        // The first error found wins: port failure, then the unknown mode, then the load's
        // failure, then the configuration's.
        error = run.load.modeUnknown        ? std::string(kModeUnknownText)
                : !run.load.failure.empty() ? run.load.failure
                                            : run.configError;
    }
    const Json record = {
        {"port", port},
        {"image", file},
        {"imageSha256", imageSha256},
        {"start", UtcText(run.start)},
        {"end", UtcText(run.end)},
        {"messages", std::move(messages)},
        {"configurationVerified", run.configVerified},
        {"result", programmed             ? "programmed"
                   : run.load.modeUnknown ? "mode unknown"
                   : run.load.interrupted ? "interrupted"
                                          : "failed"},
        {"error", error},
    };
    // Indent -1 keeps the record on one line; bytes that are not valid UTF-8 in names or errors
    // are replaced rather than making dump throw, and non-ASCII text stays UTF-8.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace talveno::cli
