#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quillory::test {

// Names each row of a parameterised test after its `name` member.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &row) const {
        return row.param.name;
    }
};

}  // namespace quillory::test
