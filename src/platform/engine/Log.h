#pragma once
// The engine log: plain debug / information / warning / error lines. Failures never stop the
// game; they are written here and the operation is abandoned. Debug lines (the step-by-step
// trace of the game's rules) are dropped unless asked for (`tanks --log debug`). Tests
// capture lines with a sink.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Replaces where lines go (default: stderr). Returns the previous sink.
    static Sink SetSink(Sink sink);
    // Lines below this level are dropped before reaching the sink (default: Info).
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();
    // "debug", "info", "warning", "error"; false for anything else.
    static bool ParseLevel(std::string_view name, LogLevel& level);
};

// Collects every line written while it lives, debug lines included; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Text() const { return text_; }
    bool Contains(std::string_view part) const { return text_.find(part) != std::string::npos; }
    int Count(LogLevel level) const { return counts_[static_cast<int>(level)]; }
    void Clear();

private:
    std::string text_;
    int counts_[4] = {0, 0, 0, 0};
    Log::Sink previous_;
    LogLevel previousLevel_;
};

}  // namespace engine
