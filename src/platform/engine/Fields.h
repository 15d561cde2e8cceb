#pragma once
// Public fields of components, declared once per component type so that templates and scenes
// can set them by name and tests can read them:
//
//   TANKS_COMPONENT(TankController) {
//       fields.Add("MaxHealth", &TankController::MaxHealth);
//       fields.Add("Turret", &TankController::Turret);   // Handle<GameObject>: a path
//   }
//
// A field's JSON form depends on its C++ type (see FieldCodec): numbers, booleans, strings,
// [x, y(, z)] vectors, [r, g, b, a] or "#RRGGBBAA" colours, enums as integers, layer masks as an
// integer or a list of layer names, object references as a path from the template's root
// object ("Turret", "Hull/ShellOrigin"; "" or null = none), component references as the path of
// the object that holds the component, and arrays of any of these.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Math.h"

namespace engine {

using Json = nlohmann::json;

// What a field reader needs beyond the JSON value: names of layers and the object tree the
// references point into.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Layer index of a name, or -1.
    virtual int LayerByName(const std::string& name) const = 0;
    // Object at a path from the root of the tree being built; null when there is none.
    virtual GameObject* ResolvePath(const std::string& path) const = 0;
    // Reports a reference that did not resolve (the field is left empty).
    virtual void Unresolved(const std::string& path) const = 0;
};

template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static bool Check(const Json& j, std::string&) { return j.is_boolean(); }
    static void Read(const Json& j, bool& out, const FieldContext&) { out = j.get<bool>(); }
    static Json Write(const bool& v) { return v; }
    static const char* Name() { return "bool"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Check(const Json& j, std::string&) {
        if (j.is_number_integer()) return true;
        return j.is_number_float() && j.get<double>() == static_cast<double>(static_cast<int64_t>(j.get<double>()));
    }
    static void Read(const Json& j, T& out, const FieldContext&) {
        out = static_cast<T>(j.is_number_float() ? static_cast<int64_t>(j.get<double>()) : j.get<int64_t>());
    }
    static Json Write(const T& v) { return v; }
    static const char* Name() { return "integer"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Check(const Json& j, std::string&) { return j.is_number(); }
    static void Read(const Json& j, T& out, const FieldContext&) { out = j.get<T>(); }
    static Json Write(const T& v) { return v; }
    static const char* Name() { return "number"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Check(const Json& j, std::string&) { return j.is_number_integer(); }
    static void Read(const Json& j, T& out, const FieldContext&) { out = static_cast<T>(j.get<int>()); }
    static Json Write(const T& v) { return static_cast<int>(v); }
    static const char* Name() { return "enum integer"; }
};

template <>
struct FieldCodec<std::string> {
    static bool Check(const Json& j, std::string&) { return j.is_string(); }
    static void Read(const Json& j, std::string& out, const FieldContext&) { out = j.get<std::string>(); }
    static Json Write(const std::string& v) { return v; }
    static const char* Name() { return "string"; }
};

template <>
struct FieldCodec<Vector2> {
    static bool Check(const Json& j, std::string&) {
        return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number();
    }
    static void Read(const Json& j, Vector2& out, const FieldContext&) { out = {j[0].get<float>(), j[1].get<float>()}; }
    static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
    static const char* Name() { return "[x, y]"; }
};

template <>
struct FieldCodec<Vector3> {
    static bool Check(const Json& j, std::string&) {
        if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
        for (auto& e : j) if (!e.is_number()) return false;
        return true;
    }
    static void Read(const Json& j, Vector3& out, const FieldContext&) {
        out = {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : 0.0f};
    }
    static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static const char* Name() { return "[x, y, z]"; }
};

// "#RRGGBB" or "#RRGGBBAA"; false when the text is not such a colour.
bool ParseHexColor(const std::string& text, Color& out);

template <>
struct FieldCodec<Color> {
    static bool Check(const Json& j, std::string&) {
        Color c;
        if (j.is_string()) return ParseHexColor(j.get<std::string>(), c);
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
        for (auto& e : j) if (!e.is_number()) return false;
        return true;
    }
    static void Read(const Json& j, Color& out, const FieldContext&) {
        if (j.is_string()) {
            ParseHexColor(j.get<std::string>(), out);
            return;
        }
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
    }
    static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static const char* Name() { return "colour"; }
};

template <>
struct FieldCodec<LayerMask> {
    static bool Check(const Json& j, std::string&) {
        if (j.is_number_integer()) return true;
        if (!j.is_array()) return false;
        for (auto& e : j) if (!e.is_string() && !e.is_number_integer()) return false;
        return true;
    }
    static void Read(const Json& j, LayerMask& out, const FieldContext& ctx);
    static Json Write(const LayerMask& m) { return m.value; }
    static const char* Name() { return "layer mask"; }
};

template <>
struct FieldCodec<Handle<GameObject>> {
    static bool Check(const Json& j, std::string&) { return j.is_null() || j.is_string(); }
    static void Read(const Json& j, Handle<GameObject>& out, const FieldContext& ctx) {
        out = nullptr;
        if (!j.is_string() || j.get<std::string>().empty()) return;
        GameObject* found = ctx.ResolvePath(j.get<std::string>());
        if (!found) ctx.Unresolved(j.get<std::string>());
        out = found;
    }
    static Json Write(const Handle<GameObject>& h) { return h ? Json(h->Path()) : Json(nullptr); }
    static const char* Name() { return "object path"; }
};

template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Check(const Json& j, std::string&) { return j.is_null() || j.is_string(); }
    static void Read(const Json& j, Handle<T>& out, const FieldContext& ctx) {
        out = nullptr;
        if (!j.is_string() || j.get<std::string>().empty()) return;
        GameObject* found = ctx.ResolvePath(j.get<std::string>());
        T* component = found ? found->GetComponent<T>() : nullptr;
        if (!component) ctx.Unresolved(j.get<std::string>());
        out = component;
    }
    static Json Write(const Handle<T>& h) { return h ? Json(h->gameObject().Path()) : Json(nullptr); }
    static const char* Name() { return "component path"; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Check(const Json& j, std::string& why) {
        if (!j.is_array()) return false;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<T>::Check(j[i], why)) {
                why = "element " + std::to_string(i) + " is not a " + FieldCodec<T>::Name();
                return false;
            }
        }
        return true;
    }
    static void Read(const Json& j, std::vector<T>& out, const FieldContext& ctx) {
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], out[i], ctx);
    }
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<T>::Write(e));
        return a;
    }
    static const char* Name() { return "array"; }
};

// One public field of a component type.
struct FieldInfo {
    std::string name;
    std::string typeName;
    // True when `value` has the field's JSON form; `why` may say more.
    std::function<bool(const Json& value, std::string& why)> check;
    std::function<void(Component&, const Json&, const FieldContext&)> read;
    std::function<Json(const Component&)> write;
};

template <class C>
class FieldTable {
public:
    explicit FieldTable(std::vector<FieldInfo>& out) : out_(out) {}
    // `member` may belong to a base class of C (shared fields of colliders).
    template <class T, class Owner>
    void Add(const std::string& name, T Owner::*member) {
        static_assert(std::is_base_of_v<Owner, C>);
        FieldInfo info;
        info.name = name;
        info.typeName = FieldCodec<T>::Name();
        info.check = [](const Json& j, std::string& why) { return FieldCodec<T>::Check(j, why); };
        info.read = [member](Component& c, const Json& j, const FieldContext& ctx) {
            FieldCodec<T>::Read(j, static_cast<C&>(c).*member, ctx);
        };
        info.write = [member](const Component& c) {
            return FieldCodec<T>::Write(static_cast<const C&>(c).*member);
        };
        out_.push_back(std::move(info));
    }

private:
    std::vector<FieldInfo>& out_;
};

}  // namespace engine
