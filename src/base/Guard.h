#pragma once
#include "base/Seam.h"
#include "base/Errors.h"

#include <exception>
#include <utility>

namespace zel {

// Runs an event handler so that no exception unwinds through the event loop:
// an error the handler does not catch itself goes to the one default error box.
template <typename F>
void guarded(F &&handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception &e) {
        seam().errorBox(errorText(e));
    } catch (...) {
        seam().errorBox(QStringLiteral("Unknown error"));
    }
}

}  // namespace zel
