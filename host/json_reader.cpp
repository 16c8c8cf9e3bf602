#include "host/json_reader.h"

#include <stdexcept>
#include <vector>

namespace vhost {

namespace {

struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Builds the document from the parser's events, keeping the path to the value
// being read so that a refusal can say where it is.
class Builder {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit Builder(Json* root) : root_(root) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool v) { return Add(v); }
    bool number_integer(number_integer_t v) { return Add(v); }
    bool number_unsigned(number_unsigned_t v) { return Add(v); }
    bool number_float(number_float_t v, const string_t&) { return Add(v); }
    bool string(string_t& v) { return Add(std::move(v)); }
    bool binary(binary_t& v) { return Add(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& k) {
        Level& top = levels_.back();
        top.key.clear();  // the place of a refusal is the object itself
        if (top.value->contains(k)) throw Refusal(Place() + ": duplicate key \"" + k + "\"");
        top.key = k;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // The library's syntax errors say the line and column; range errors do not.
        if (e.id / 100 == 1) throw Refusal(std::string("not valid JSON (") + e.what() + ")");
        throw Refusal(Place() + ": not valid JSON (" + e.what() + ")");
    }

  private:
    struct Level {
        Json* value;
        std::string key;  // objects: the key being read
    };

    // Where the next value goes: the root, the end of an array or an object's key.
    template <typename V>
    Json* Add(V&& v) {
        if (levels_.empty()) {
            *root_ = Json(std::forward<V>(v));
            return root_;
        }
        Level& top = levels_.back();
        if (top.value->is_array()) {
            top.value->push_back(Json(std::forward<V>(v)));
            return &top.value->back();
        }
        return &((*top.value)[top.key] = Json(std::forward<V>(v)));
    }

    bool Open(Json empty) {
        if (static_cast<int>(levels_.size()) >= kMaxJsonNesting)
            throw Refusal(Place() + ": nested deeper than " + std::to_string(kMaxJsonNesting) +
                          " levels");
        Json* v = Add(std::move(empty));
        levels_.push_back({v, {}});
        return true;
    }

    bool Close() {
        levels_.pop_back();
        return true;
    }

    std::string Place() const {
        std::string out;
        for (size_t i = 0; i < levels_.size(); ++i) {
            const Level& l = levels_[i];
            // An outer array's last element is the one being read; the innermost
            // array is about to get its next one.
            const size_t last = i + 1 == levels_.size() ? 0 : 1;
            if (l.value->is_array())
                out += "[" + std::to_string(l.value->size() - last) + "]";
            else if (!l.key.empty())
                out += (out.empty() ? "" : ".") + l.key;
        }
        return out.empty() ? "top level" : out;
    }

    Json* root_;
    std::vector<Level> levels_;
};

}  // namespace

bool ReadJsonText(const std::string& text, Json* out, std::string* error) {
    Json value;
    Builder builder(&value);
    try {
        if (!Json::sax_parse(text, &builder)) return false;
    } catch (const Refusal& e) {
        *error = e.what();
        return false;
    }
    *out = std::move(value);
    return true;
}

}  // namespace vhost
