#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace quillory {

// The wire names of a closed set of values, looked up either way.
template <typename Enum, std::size_t Size>
class NameTable {
public:
    explicit NameTable(std::array<std::pair<Enum, QString>, Size> names) : m_names(std::move(names)) {}

    QString nameOf(Enum value) const {
        for (const auto &[candidate, name] : m_names) {
            if (candidate == value) return name;
        }
        return {};
    }

    std::optional<Enum> valueNamed(QStringView name) const {
        for (const auto &[value, candidate] : m_names) {
            if (candidate == name) return value;
        }
        return std::nullopt;
    }

private:
    std::array<std::pair<Enum, QString>, Size> m_names;
};

}  // namespace quillory
