#pragma once
// A date style for one case: the one before comes back when the case ends, failed or not.
#include "frame/DateStyle.h"

namespace zel::test {

class DateStyleScope {
public:
    explicit DateStyleScope(const DateStyle &style) : before_(dateStyle()) { setDateStyle(style); }
    ~DateStyleScope() { setDateStyle(before_); }
    DateStyleScope(const DateStyleScope &) = delete;
    DateStyleScope &operator=(const DateStyleScope &) = delete;

    // The style of now, counting years in the Buddhist era as a Thai desktop may.
    static DateStyle buddhist()
    {
        DateStyle style = dateStyle();
        style.era = DateEra::Buddhist;
        style.format = QStringLiteral("dd/MM/yyyy");
        return style;
    }

private:
    DateStyle before_;
};

}  // namespace zel::test
