#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace pictures {

// Reads numbers from untrusted bytes. A read past the end reads zeros and marks the
// reader as failed, so a parser can read a whole record and check once.
class ByteReader {
public:
    enum class Order : std::uint8_t { Big, Little };
    explicit ByteReader(QByteArrayView bytes, Order order = Order::Big) : bytes_(bytes), order_(order) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    qsizetype position() const { return pos_; }
    qsizetype left() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

    std::uint8_t u8()
    {
        if (!need(1))
            return 0;
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::int8_t s8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16()
    {
        if (!need(2))
            return 0;
        const auto a = static_cast<std::uint8_t>(bytes_[pos_]), b = static_cast<std::uint8_t>(bytes_[pos_ + 1]);
        pos_ += 2;
        return order_ == Order::Big ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
    }
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32()
    {
        const std::uint32_t first = u16(), second = u16();
        return order_ == Order::Big ? (first << 16 | second) : (second << 16 | first);
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    // The next n bytes; an empty view (and failure) when fewer are left.
    QByteArrayView bytes(qsizetype n)
    {
        if (!need(n))
            return {};
        const QByteArrayView v = bytes_.sliced(pos_, n);
        pos_ += n;
        return v;
    }
    void skip(qsizetype n) { (void)bytes(n); }
    void seek(qsizetype to)
    {
        if (to < 0 || to > bytes_.size())
            ok_ = false;
        else
            pos_ = to;
    }

private:
    bool need(qsizetype n)
    {
        if (!ok_ || n < 0 || n > left()) {
            ok_ = false;
            return false;
        }
        return true;
    }

    QByteArrayView bytes_;
    qsizetype pos_ = 0;
    Order order_;
    bool ok_ = true;
};

} // namespace pictures
