#pragma once

#include <QByteArrayView>
#include <QPointF>

#include <cstdint>
#include <cstring>

namespace bytes {

// Reads numbers from untrusted bytes, little-endian unless told otherwise. Every read
// checks what is left; a failed read returns zero and leaves the reader bad and at the
// end, so a parser can read a whole record, check once, and never read past its end.
class ByteReader {
public:
    enum class Order : std::uint8_t { Little, Big };

    ByteReader() = default;
    explicit ByteReader(QByteArrayView bytes, Order order = Order::Little) : m_bytes(bytes), m_order(order) {}

    qsizetype size() const { return m_bytes.size(); }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_bytes.size() - m_pos; }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    bool has(qsizetype n) const { return n >= 0 && n <= left(); }
    // Whether count items of itemSize bytes fit in what is left, without overflow.
    bool hasItems(qint64 count, qint64 itemSize) const
    {
        return count >= 0 && itemSize >= 0 && (itemSize == 0 || count <= left() / itemSize);
    }

    void seek(qsizetype p)
    {
        if (p < 0 || p > m_bytes.size()) {
            m_ok = false;
            m_pos = m_bytes.size();
        } else {
            m_pos = p;
        }
    }
    void skip(qsizetype n) { seek(has(n) ? m_pos + n : -1); }

    std::uint8_t u8() { return std::uint8_t(read(1)); }
    std::int8_t i8() { return std::int8_t(read(1)); }
    std::uint16_t u16() { return std::uint16_t(read(2)); }
    std::int16_t i16() { return std::int16_t(read(2)); }
    std::uint32_t u32() { return std::uint32_t(read(4)); }
    std::int32_t i32() { return std::int32_t(read(4)); }
    float f32()
    {
        const std::uint32_t bits = u32();
        float f;
        static_assert(sizeof f == sizeof bits);
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    QPointF point16()
    {
        const int x = i16();
        const int y = i16();
        return QPointF(x, y);
    }
    QPointF point32()
    {
        const int x = i32();
        const int y = i32();
        return QPointF(x, y);
    }
    // A view of the next n bytes (empty and bad when fewer are left).
    QByteArrayView bytes(qsizetype n)
    {
        if (!has(n)) {
            m_ok = false;
            m_pos = m_bytes.size();
            return {};
        }
        const QByteArrayView v = m_bytes.sliced(m_pos, n);
        m_pos += n;
        return v;
    }
    QByteArrayView rest() const { return m_bytes.sliced(m_pos); }
    QByteArrayView whole() const { return m_bytes; }

private:
    std::uint64_t read(int n)
    {
        if (!has(n)) {
            m_ok = false;
            m_pos = m_bytes.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            const int shift = m_order == Order::Little ? 8 * i : 8 * (n - 1 - i);
            v |= std::uint64_t(std::uint8_t(m_bytes[m_pos + i])) << shift;
        }
        m_pos += n;
        return v;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    Order m_order = Order::Little;
    bool m_ok = true;
};

} // namespace bytes
