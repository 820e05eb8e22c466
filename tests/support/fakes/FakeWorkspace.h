#pragma once

#include "platform/Workspace.h"

#include <vector>

namespace quillory::host {

// A desktop the test scripts: which application is in front, whether asking
// one to come forward works, and where its window is.
class FakeWorkspace : public Workspace {
public:
    bool available = true;
    std::optional<RunningApplication> front;
    bool activationWorks = true;
    std::optional<QPoint> position;
    std::vector<RunningApplication> activations;

    bool isAvailable() const override { return available; }
    std::optional<RunningApplication> frontmostApplication() override { return front; }
    bool isActive(const RunningApplication &application) override { return front && front->window == application.window; }
    bool isTerminated(const RunningApplication &) override { return false; }
    void activate(const RunningApplication &application) override {
        activations.push_back(application);
        if (activationWorks) front = application;
    }
    std::optional<QPoint> windowPosition(const RunningApplication &) override { return position; }
};

}  // namespace quillory::host
