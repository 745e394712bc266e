#pragma once

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <istream>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

// Fixed-point amounts: one signed 64-bit integer holding the value times 10^Prec.
// Nothing here has undefined behaviour on outside input: a result that does not fit, and a division by
// zero, give 0 from the operators and false from the checked forms (tryAdd ... tryDivide, the bool parsers).
namespace dec {

using int64 = qint64;

namespace detail {

__extension__ typedef __int128 int128;

constexpr int64 kMax = std::numeric_limits<qint64>::max();
constexpr int64 kMin = std::numeric_limits<qint64>::min();

constexpr int64 pow10(int n)
{
    int64 result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

constexpr int128 pow10Wide(int n)
{
    int128 result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

constexpr bool fits(int128 v)
{
    return v >= kMin && v <= kMax;
}

constexpr int128 absWide(int128 v)
{
    return v < 0 ? -v : v;
}

// a / b rounded, ties toward plus infinity for a positive divisor; b != 0 and |a| well inside the range.
constexpr int128 divRoundedWide(int128 a, int128 b)
{
    const int128 absB = absWide(b);
    const int128 half = absB >> 1;
    const int128 rem = absWide(a) % absB;
    if (a >= 0)
        return rem >= half ? (a + half) / b : a / b;
    if (rem < half)
        return (a - rem) / b;
    if (rem == half)
        return (a + half) / b;
    return (a + rem - absB) / b;
}

} // namespace detail

class half_up_round_policy
{
public:
    // a / b rounded half-up; false (and out 0) at the edges of the range and for b == 0.
    static bool div_rounded(int64 &out, int64 a, int64 b)
    {
        out = 0;
        if (b == 0)
            return false;
        const detail::int128 wideA = a;
        const detail::int128 half = detail::absWide(b) >> 1;
        if (wideA >= 0 && wideA + half > detail::kMax)
            return false;
        if (wideA < 0 && wideA - half < detail::kMin)
            return false;
        const detail::int128 q = detail::divRoundedWide(wideA, b);
        if (!detail::fits(q))
            return false;
        out = static_cast<int64>(q);
        return true;
    }

    // Half-up rounding to an integer; false (and out 0) when x is not finite or does not fit.
    static bool round(double x, int64 &out)
    {
        out = 0;
        if (!std::isfinite(x))
            return false;
        double chosen = x;
        if (x >= 0) {
            if (x - std::floor(x) >= 0.5)
                chosen = std::ceil(x);
        } else if (std::fabs(x + std::trunc(std::fabs(x))) <= 0.5) {
            chosen = std::ceil(x);
        }
        chosen = std::floor(chosen);
        // 2^63 is exactly representable; everything from there up does not fit.
        if (chosen >= 9223372036854775808.0 || chosen < -9223372036854775808.0)
            return false;
        out = static_cast<int64>(chosen);
        return true;
    }

    static int64 round(double x)
    {
        int64 out = 0;
        round(x, out);
        return out;
    }
};

template <class RoundPolicy>
class dec_utils
{
public:
    // x * y / d rounded, without overflow of the intermediate product; false (and out 0) when d is 0
    // or the result does not fit.
    static bool multDiv(int64 x, int64 y, int64 d, int64 &out)
    {
        out = 0;
        if (d == 0)
            return false;
        const detail::int128 wideX = x, wideY = y, wideD = d;
        const detail::int128 qx = wideX / wideD, rx = wideX % wideD;
        const detail::int128 qy = wideY / wideD, ry = wideY % wideD;
        detail::int128 result = wideX * qy + qx * ry;
        if (rx != 0 && ry != 0)
            result += detail::divRoundedWide(rx * ry, wideD);
        if (!detail::fits(result))
            return false;
        out = static_cast<int64>(result);
        return true;
    }

    static int64 multDiv(int64 x, int64 y, int64 d)
    {
        int64 out = 0;
        multDiv(x, y, d, out);
        return out;
    }
};

template <int Prec, class RoundPolicy = half_up_round_policy>
class decimal
{
    static_assert(Prec >= 0 && Prec <= 18, "the scale must fit in 64 bits");

public:
    using raw_data_t = int64;
    static constexpr int64 scale = detail::pow10(Prec);

    constexpr decimal() noexcept = default;

    // n * 10^Prec; 0 when that does not fit (see tryFromInteger).
    template <std::integral T>
    constexpr decimal(T n) noexcept
    {
        tryFromInteger(n, *this);
    }

    // Integer part times the scale plus the rounded fraction; 0 when x is not finite or does not fit.
    explicit decimal(double x) noexcept
    {
        tryFromDouble(x, *this);
    }

    static constexpr decimal fromRaw(int64 raw) noexcept
    {
        decimal d;
        d.m_value = raw;
        return d;
    }

    constexpr int64 raw() const noexcept { return m_value; }

    template <std::integral T>
    static constexpr bool tryFromInteger(T n, decimal &out) noexcept
    {
        out.m_value = 0;
        const detail::int128 wide = detail::int128(n) * scale;
        if (!detail::fits(wide))
            return false;
        out.m_value = static_cast<int64>(wide);
        return true;
    }

    static bool tryFromDouble(double x, decimal &out) noexcept
    {
        out.m_value = 0;
        if (!std::isfinite(x))
            return false;
        const double integerPart = std::trunc(x);
        if (std::fabs(integerPart) >= 9223372036854775808.0 / double(scale))
            return false;
        int64 fraction = 0;
        if (!RoundPolicy::round((x - integerPart) * double(scale), fraction))
            return false;
        const detail::int128 wide = detail::int128(static_cast<int64>(integerPart)) * scale + fraction;
        if (!detail::fits(wide))
            return false;
        out.m_value = static_cast<int64>(wide);
        return true;
    }

    friend bool tryAdd(decimal a, decimal b, decimal &out) noexcept
    {
        return fromWide(detail::int128(a.m_value) + b.m_value, out);
    }

    friend bool trySubtract(decimal a, decimal b, decimal &out) noexcept
    {
        return fromWide(detail::int128(a.m_value) - b.m_value, out);
    }

    friend bool tryMultiply(decimal a, decimal b, decimal &out) noexcept
    {
        return dec_utils<RoundPolicy>::multDiv(a.m_value, b.m_value, scale, out.m_value);
    }

    // False for a zero divisor.
    friend bool tryDivide(decimal a, decimal b, decimal &out) noexcept
    {
        return dec_utils<RoundPolicy>::multDiv(a.m_value, scale, b.m_value, out.m_value);
    }

    friend decimal operator+(decimal a, decimal b) noexcept
    {
        decimal r;
        tryAdd(a, b, r);
        return r;
    }

    friend decimal operator-(decimal a, decimal b) noexcept
    {
        decimal r;
        trySubtract(a, b, r);
        return r;
    }

    friend decimal operator*(decimal a, decimal b) noexcept
    {
        decimal r;
        tryMultiply(a, b, r);
        return r;
    }

    friend decimal operator/(decimal a, decimal b) noexcept
    {
        decimal r;
        tryDivide(a, b, r);
        return r;
    }

    decimal &operator+=(decimal b) noexcept { return *this = *this + b; }
    decimal &operator-=(decimal b) noexcept { return *this = *this - b; }
    decimal &operator*=(decimal b) noexcept { return *this = *this * b; }
    decimal &operator/=(decimal b) noexcept { return *this = *this / b; }

    // Written as a multiplication by -1, so the most negative raw value gives 0 instead of wrapping.
    decimal operator-() const noexcept
    {
        return fromRaw(dec_utils<RoundPolicy>::multDiv(m_value, -scale, scale));
    }

    decimal operator+() const noexcept { return *this; }

    decimal abs() const noexcept { return m_value < 0 ? -*this : *this; }

    friend constexpr bool operator==(const decimal &, const decimal &) = default;
    friend constexpr auto operator<=>(const decimal &, const decimal &) = default;

    // Every digit of the precision, trailing zeros kept; whole values without a point.
    QString getAsQStringMax() const
    {
        const int64 integerPart = m_value / scale;
        const int64 fraction = m_value - integerPart * scale;
        if (fraction == 0)
            return QString::number(integerPart);
        const int64 absInteger = integerPart < 0 ? -integerPart : integerPart;
        const int64 absFraction = fraction < 0 ? -fraction : fraction;
        return QStringLiteral("%1%2.%3")
            .arg(m_value < 0 ? QStringLiteral("-") : QString())
            .arg(absInteger)
            .arg(absFraction, Prec, 10, QLatin1Char('0'));
    }

    // Rounded half-up to OutPrec decimals; 0 when the rounding does not fit.
    template <int OutPrec>
    QString getAsQString() const
    {
        static_assert(OutPrec >= 0 && OutPrec <= Prec, "output precision above the type's");
        if constexpr (OutPrec == Prec) {
            return getAsQStringMax();
        } else {
            int64 rounded = 0;
            RoundPolicy::div_rounded(rounded, m_value, detail::pow10(Prec - OutPrec));
            return decimal<OutPrec, RoundPolicy>::fromRaw(rounded).getAsQStringMax();
        }
    }

private:
    static constexpr bool fromWide(detail::int128 v, decimal &out) noexcept
    {
        out.m_value = 0;
        if (!detail::fits(v))
            return false;
        out.m_value = static_cast<int64>(v);
        return true;
    }

    int64 m_value = 0;
};

template <int Prec, class RoundPolicy>
QString getAsQStringMax(const decimal<Prec, RoundPolicy> &value)
{
    return value.getAsQStringMax();
}

template <int OutPrec, int Prec, class RoundPolicy>
QString getAsQString(const decimal<Prec, RoundPolicy> &value)
{
    return value.template getAsQString<OutPrec>();
}

// Punctuation read from decimal text.
class basic_decimal_format
{
public:
    virtual bool change_thousands_if_needed() const { return true; }
    virtual char decimal_point() const { return '.'; }
    virtual char thousands_sep() const { return ','; }
    virtual bool thousands_grouping() const { return false; }
    virtual std::string grouping() const { return std::string(); }
    virtual ~basic_decimal_format() = default;
};

class decimal_format : public basic_decimal_format
{
public:
    decimal_format(char decimalPoint = '.', char thousandsSep = ',', bool thousandsGrouping = false,
                   std::string grouping = std::string())
        : m_decimalPoint(decimalPoint), m_thousandsSep(thousandsSep), m_thousandsGrouping(thousandsGrouping),
          m_grouping(std::move(grouping))
    {
    }

    char decimal_point() const override { return m_decimalPoint; }
    char thousands_sep() const override { return m_thousandsSep; }
    bool thousands_grouping() const override { return m_thousandsGrouping; }
    std::string grouping() const override { return m_grouping; }

private:
    char m_decimalPoint;
    char m_thousandsSep;
    bool m_thousandsGrouping;
    std::string m_grouping;
};

// Lets a stream's locale carry a given format; nothing in the system installs it.
class decimal_format_punct : public std::numpunct<char>
{
public:
    explicit decimal_format_punct(std::shared_ptr<const basic_decimal_format> format, std::size_t refs = 0)
        : std::numpunct<char>(refs), m_format(std::move(format))
    {
    }

protected:
    char do_thousands_sep() const override { return m_format ? m_format->thousands_sep() : ','; }
    std::string do_grouping() const override { return m_format ? m_format->grouping() : std::string(); }

private:
    std::shared_ptr<const basic_decimal_format> m_format;
};

inline decimal_format format_from_stream(std::istream &stream)
{
    const std::locale locale = stream.getloc();
    if (std::has_facet<std::numpunct<char>>(locale)) {
        const auto &punct = std::use_facet<std::numpunct<char>>(locale);
        const std::string grouping = punct.grouping();
        return decimal_format(punct.decimal_point(), punct.thousands_sep(), !grouping.empty(), grouping);
    }
    return decimal_format('.', ',', false);
}

// Reads blanks, an optional sign, integer digits, an optional point and fraction digits (at most 18 are
// read; more than Prec are rounded half-up). Stops at the first other character, which is left unread.
// False, with out 0, for text that is not a number (".5", "- 5", "") and for a value that does not fit.
template <int Prec, class RoundPolicy>
bool fromStream(std::istream &stream, decimal<Prec, RoundPolicy> &out)
{
    using detail::int128;
    constexpr int kMaxFractionDigits = 18;

    out = decimal<Prec, RoundPolicy>();
    const decimal_format format = format_from_stream(stream);
    const char point = format.decimal_point();
    const char separator = format.thousands_sep();
    const bool grouping = format.thousands_grouping();

    enum class State { Start, AfterSign, Integer, Fraction } state = State::Start;
    bool negative = false;
    bool integerDigits = false;
    int128 integer = 0;
    int64 fraction = 0;
    int fractionDigits = 0;

    for (;;) {
        const int next = stream.peek();
        if (next == std::char_traits<char>::eof())
            break;
        const char c = std::char_traits<char>::to_char_type(next);
        const bool digit = c >= '0' && c <= '9';
        bool done = false;
        switch (state) {
        case State::Start:
            if (c == '-' || c == '+') {
                negative = c == '-';
                state = State::AfterSign;
            } else if (digit) {
                state = State::Integer;
                continue;
            } else if (c == point) {
                state = State::Fraction;
            } else if (c != ' ' && c != '\t') {
                return false;
            }
            break;
        case State::AfterSign:
            if (digit) {
                state = State::Integer;
                continue;
            }
            if (c != point)
                return false;
            state = State::Fraction;
            break;
        case State::Integer:
            if (digit) {
                integer = integer * 10 + (c - '0');
                integerDigits = true;
                // An over-long digit run is refused before it could wrap.
                if (integer > detail::kMax)
                    return false;
            } else if (c == point) {
                state = State::Fraction;
            } else if (!(grouping && c == separator)) {
                done = true;
            }
            break;
        case State::Fraction:
            if (!digit) {
                done = true;
                break;
            }
            fraction = fraction * 10 + (c - '0');
            ++fractionDigits;
            break;
        }
        if (done)
            break;
        stream.get();
        if (state == State::Fraction && fractionDigits == kMaxFractionDigits)
            break;
    }

    if (state == State::Start || state == State::AfterSign)
        return false;
    if (!integerDigits)
        return false;

    int128 raw = 0;
    if (fractionDigits <= Prec) {
        raw = integer * detail::pow10Wide(Prec) + int128(fraction) * detail::pow10Wide(Prec - fractionDigits);
        if (negative)
            raw = -raw;
    } else {
        int128 scaled = integer * detail::pow10Wide(fractionDigits) + fraction;
        if (negative)
            scaled = -scaled;
        raw = detail::divRoundedWide(scaled, detail::pow10Wide(fractionDigits - Prec));
    }
    if (!detail::fits(raw))
        return false;
    out = decimal<Prec, RoundPolicy>::fromRaw(static_cast<int64>(raw));
    return true;
}

// The bool forms tell a failed parse from zero; complete, when given, says whether the number used the
// whole text ("12abc" parses as 12 but is not complete).
template <int Prec, class RoundPolicy>
bool fromString(const std::string &text, decimal<Prec, RoundPolicy> &out, bool *complete = nullptr)
{
    std::istringstream stream(text);
    const bool ok = fromStream(stream, out);
    if (complete)
        *complete = ok && stream.peek() == std::char_traits<char>::eof();
    return ok;
}

template <int Prec = 10, class RoundPolicy = half_up_round_policy>
decimal<Prec, RoundPolicy> fromString(const std::string &text)
{
    decimal<Prec, RoundPolicy> out;
    fromString(text, out);
    return out;
}

template <int Prec, class RoundPolicy>
bool fromQString(const QString &text, decimal<Prec, RoundPolicy> &out, bool *complete = nullptr)
{
    return fromString(text.toUtf8().toStdString(), out, complete);
}

template <int Prec = 10, class RoundPolicy = half_up_round_policy>
decimal<Prec, RoundPolicy> fromQString(const QString &text)
{
    decimal<Prec, RoundPolicy> out;
    fromQString(text, out);
    return out;
}

} // namespace dec
