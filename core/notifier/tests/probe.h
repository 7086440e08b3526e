#ifndef DOVETEL_CORE_NOTIFIER_TESTS_PROBE_H
#define DOVETEL_CORE_NOTIFIER_TESTS_PROBE_H

// A listener interface and a scripted listener for the notifier tests.

#include "core/error/qverror.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nfr_test {

class IProbe {
public:
    virtual ~IProbe() = default;
    virtual qv::ECode onEvent(int eventId) = 0;
};

// Names of the probes in the order they were called, from any thread.
class CallLog {
public:
    void add(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.push_back(name);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> names;
        names.swap(names_);
        return names;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
};

// Answers `answer` to every event but those given with `answerTo`. Every
// answer but qv::ok comes with a report whose message is the probe's name, so
// the tests see which reports a notifier keeps and which it drops. Set the
// script before the probe is shared between threads.
class Probe : public IProbe {
public:
    explicit Probe(std::string name, qv::ECode answer = qv::ok, CallLog* log = nullptr)
        : name_(std::move(name)), answer_(answer), log_(log) {}

    Probe& answerTo(int eventId, qv::ECode answer) {
        answers_[eventId] = answer;
        return *this;
    }
    // Runs inside the call, before the probe answers.
    Probe& onCall(std::function<void(int)> hook) {
        hook_ = std::move(hook);
        return *this;
    }

    qv::ECode onEvent(int eventId) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++calls_[eventId];
        }
        if (log_)
            log_->add(name_);
        if (hook_)
            hook_(eventId);
        const auto it = answers_.find(eventId);
        const qv::ECode answer = it == answers_.end() ? answer_ : it->second;
        if (qv::isError(answer))
            return QV_FAIL(answer, name_.c_str());
        return answer;
    }

    int calls(int eventId) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = calls_.find(eventId);
        return it == calls_.end() ? 0 : it->second;
    }
    const std::string& name() const { return name_; }

private:
    const std::string name_;
    const qv::ECode answer_;
    CallLog* const log_;
    std::map<int, qv::ECode> answers_;
    std::function<void(int)> hook_;
    mutable std::mutex mutex_;
    std::map<int, int> calls_;
};

// The callback that delivers event `eventId`.
inline auto event(int eventId) {
    return [eventId](IProbe* probe) { return probe->onEvent(eventId); };
}

inline size_t countLines(const std::string& text) {
    return text.empty() ? 0 : 1 + std::count(text.begin(), text.end(), '\n');
}

// A folded report's location stack cut at the separators of qv::appendError.
inline std::vector<std::string> segments(const std::string& stack) {
    static const std::string separator = "\n-----------------\n";
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = stack.find(separator, start);
        parts.push_back(stack.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + separator.size();
    }
}

inline const char* const kDispatchFailed = "At least one of the observers failed on dispatch";

} // namespace nfr_test

#endif
