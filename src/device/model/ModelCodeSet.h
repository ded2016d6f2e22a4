#pragma once
// A set of model codes, written as a list of codes and inclusive ranges:
// ModelCodeSet{{47, 53}, 57, {62, 66}}. Model-dependent rules are kept as
// such sets, one constant per rule, so each family is spelled out once.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/WinTypes.h"

struct ModelCodeRange {
    constexpr ModelCodeRange(int code) : first(code), last(code) {}
    constexpr ModelCodeRange(int firstCode, int lastCode) : first(firstCode), last(lastCode) {}
    int first;
    int last;
};

class ModelCodeSet {
public:
    constexpr ModelCodeSet() = default;
    constexpr ModelCodeSet(std::initializer_list<ModelCodeRange> ranges) {
        for (const ModelCodeRange& range : ranges) {
            for (int code = range.first; code <= range.last; ++code) Add(code);
        }
    }

    constexpr bool Contains(int code) const {
        if (code < 0 || code > 255) return false;
        return (m_bits[code / 64] >> (code % 64)) & 1u;
    }

    constexpr ModelCodeSet operator|(const ModelCodeSet& other) const {
        ModelCodeSet result = *this;
        for (size_t i = 0; i < m_bits.size(); ++i) result.m_bits[i] |= other.m_bits[i];
        return result;
    }

    constexpr bool operator==(const ModelCodeSet&) const = default;

private:
    constexpr void Add(int code) {
        if (code >= 0 && code <= 255) m_bits[code / 64] |= std::uint64_t{1} << (code % 64);
    }
    std::array<std::uint64_t, 4> m_bits{};
};
