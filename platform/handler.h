// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Connects a control's signal to a form's handler. An error escaping the
// handler goes to the program-wide error hook right there, so it never
// unwinds through the toolkit's own frames (built without exception support,
// they would leak what they held). The application's notify() stays the
// net for errors raised anywhere else.
#include <QObject>
#include <functional>

namespace kiln {

// Runs the handler; a std::exception it throws is handed to ReportError.
void RunHandler(const std::function<void()>& handler);

template <class Sender, class Signal, class Form>
void ConnectHandler(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
  QObject::connect(sender, signal, form,
                   [form, handler] { RunHandler([&] { (form->*handler)(); }); });
}

}  // namespace kiln
