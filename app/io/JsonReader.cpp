#include "JsonReader.h"

#include "channel/Errors.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace quillory::JsonReader {

namespace {

// Builds the value from the parser's events. nlohmann's own builder looks every
// key up in the object so far, which an ordered object does by scanning it:
// quadratic in the number of keys. Here each open object indexes its keys.
class Builder : public nlohmann::json_sax<ordered_json> {
public:
    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t &) override { return add(value); }
    bool string(string_t &value) override { return add(std::move(value)); }
    bool binary(binary_t &value) override { return add(ordered_json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(ordered_json::object()); }
    bool key(string_t &name) override {
        m_open.back().key = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(ordered_json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error) override {
        m_error = QString::fromUtf8(error.what());
        return false;
    }

    ordered_json take() { return std::move(m_root); }
    QString error() const { return m_error; }

private:
    struct Open {
        ordered_json value;
        std::unordered_map<std::string, std::size_t> places;  // objects only: key -> index
        std::string key;                                      // objects only: the key being read
    };

    bool open(ordered_json container) {
        if (m_open.size() >= static_cast<std::size_t>(kMaxDepth)) {
            m_error = u"the JSON is nested deeper than %1 levels"_s.arg(kMaxDepth);
            return false;
        }
        m_open.push_back({std::move(container), {}, {}});
        return true;
    }

    bool close() {
        ordered_json finished = std::move(m_open.back().value);
        m_open.pop_back();
        return add(std::move(finished));
    }

    bool add(ordered_json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return true;
        }
        Open &parent = m_open.back();
        if (parent.value.is_array()) {
            parent.value.get_ref<ordered_json::array_t &>().push_back(std::move(value));
            return true;
        }
        // The ordered object is a vector of pairs underneath: append to it
        // directly, past its own (scanning) duplicate check.
        auto &members = static_cast<ordered_json::object_t::Container &>(
            parent.value.get_ref<ordered_json::object_t &>());
        const auto [place, isNew] = parent.places.try_emplace(parent.key, members.size());
        if (isNew) {
            members.emplace_back(std::move(parent.key), std::move(value));
        } else {
            members[place->second].second = std::move(value);
        }
        return true;
    }

    std::vector<Open> m_open;
    ordered_json m_root;
    QString m_error;
};

}  // namespace

ordered_json parse(QByteArrayView text) {
    Builder builder;
    if (!ordered_json::sax_parse(text.begin(), text.end(), &builder)) {
        throw FormatException(builder.error());
    }
    return builder.take();
}

}  // namespace quillory::JsonReader
