#pragma once
// Parsing of the engine's JSON files (maps, templates, scenes, physics settings) with a bound on
// nesting. The parser itself does not recurse, but copying, comparing or printing a value does,
// one stack frame per level: a file of a few hundred kilobytes of "[" would overflow the stack
// of whatever reads it next. Our own files nest less than twenty levels.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

constexpr int MAX_JSON_DEPTH = 256;

// The value of `text`, or a discarded value (is_discarded()) when it is malformed or nests
// arrays and objects deeper than maxDepth.
inline nlohmann::json ParseBoundedJson(const std::string& text, int maxDepth = MAX_JSON_DEPTH) {
    bool tooDeep = false;
    // Called at every event with the number of enclosing arrays and objects; a value refused
    // here is skipped by the parser without being built.
    auto bound = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) && depth >= maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    nlohmann::json value = nlohmann::json::parse(text, bound, /*allow_exceptions=*/false);
    return tooDeep ? nlohmann::json(nlohmann::json::value_t::discarded) : value;
}

}  // namespace engine
