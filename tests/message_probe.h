#pragma once
// A look of the test's own while a message is shown, before the operator
// answers it: what another workstation can do while the message stands.
#include "common/Messages.h"

#include <functional>
#include <utility>

namespace testsupport {

class MessageProbe {
public:
    // `probe` runs for every message shown while the object lives; the
    // message is then answered by the responder that stood before (the
    // scripted answers), which must outlive the probe.
    explicit MessageProbe(std::function<void(const QString& text, int style)> probe)
        : m_previous(CurrentMessageResponder())
    {
        SetMessageResponder([this, probe = std::move(probe)](const QString& text, int style, const QString& title) {
            probe(text, style);
            return m_previous(text, style, title);
        });
    }
    ~MessageProbe() { SetMessageResponder(m_previous); }
    MessageProbe(const MessageProbe&) = delete;
    MessageProbe& operator=(const MessageProbe&) = delete;

private:
    MessageResponder m_previous;
};

}  // namespace testsupport
