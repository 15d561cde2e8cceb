#pragma once
// The engine log: plain information / warning / error lines. Failures never stop the game;
// they are written here and the operation is abandoned. Tests capture lines with a sink.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Replaces where lines go (default: stderr). Returns the previous sink.
    static Sink SetSink(Sink sink);
    // Lines below this level are dropped before reaching the sink.
    static void SetMinimumLevel(LogLevel level);
};

// Collects every line written while it lives; for tests.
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
    int counts_[3] = {0, 0, 0};
    Log::Sink previous_;
};

}  // namespace engine
