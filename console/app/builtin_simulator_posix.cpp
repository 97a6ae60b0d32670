// SPDX-License-Identifier: MIT
#include <memory>

#include "builtin_simulator.h"
#include "simulator.h"

namespace talveno::console {

namespace {

// Owns the devsim simulator, and destroying this object destroys it; main therefore keeps it until
// after the window closes.
class PseudoTerminalSimulator final : public BuiltInSimulator {
public:
    explicit PseudoTerminalSimulator(std::unique_ptr<devsim::Simulator> device)
        : device_(std::move(device)) {}
    [[nodiscard]] std::string portPath() const override { return device_->portPath(); }

private:
    std::unique_ptr<devsim::Simulator> device_;
};

}  // namespace

// Empty means this system has pseudo-terminals, so main goes on to call Start.
QString BuiltInSimulator::UnavailableReason() {
    return {};
}

std::unique_ptr<BuiltInSimulator> BuiltInSimulator::Start(QString& error) {
    auto device = std::make_unique<devsim::Simulator>(devsim::SimulatorOptions{});
    // A device that failed to start is freed on return, and its own error text goes to the
    // caller's dialog.
    if (!device->ok()) {
        error = QString::fromStdString(device->error());
        return nullptr;
    }
    return std::make_unique<PseudoTerminalSimulator>(std::move(device));
}

}  // namespace talveno::console
