/*
 * Filters log lines by level and passes each to one replaceable sink, or to stderr when none is
 * set. The sink and minimum level are shared by the whole process, and a single mutex guards both.
 * LogCapture swaps in its own sink and puts the old one back when it ends.
 */
#include "platform/engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Function-local statics are built on first use, so logging also works while other globals are
// still being initialised.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
LogLevel& MinimumLevelSetting() {
    static LogLevel level = LogLevel::Info;
    return level;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    // The lock is held while the sink runs, so lines arrive one at a time. A sink must not call
    // Log itself: the mutex is not recursive.
    std::lock_guard lock(SinkMutex());
    if (static_cast<int>(level) < static_cast<int>(MinimumLevelSetting())) return;
    std::string text(line);
    if (CurrentSink()) {
        CurrentSink()(level, text);
    } else {
        std::fprintf(stderr, "[%s] %s\n", Prefix(level), text.c_str());
    }
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(SinkMutex());
    MinimumLevelSetting() = level;
}

LogLevel Log::MinimumLevel() {
    std::lock_guard lock(SinkMutex());
    return MinimumLevelSetting();
}

bool Log::ParseLevel(std::string_view name, LogLevel& level) {
    for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        // The match is exact and lower-case; on failure `level` keeps its value.
        if (name == Prefix(l)) {
            level = l;
            return true;
        }
    }
    return false;
}

LogCapture::LogCapture() : previousLevel_(Log::MinimumLevel()) {
    Log::SetMinimumLevel(LogLevel::Debug);
    // The sink captures `this`, so the capture must stay in place until its destructor removes it.
    // Nested captures must end in reverse order.
    previous_ = Log::SetSink([this](LogLevel level, const std::string& line) {
        text_ += line;
        text_ += '\n';
        ++counts_[static_cast<int>(level)];
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
    Log::SetMinimumLevel(previousLevel_);
}

void LogCapture::Clear() {
    text_.clear();
    counts_[0] = counts_[1] = counts_[2] = counts_[3] = 0;
}

}  // namespace engine
