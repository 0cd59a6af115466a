#pragma once

// One typed input of a page's logic that C++ callers set too: its getter and a setter that
// tells `inputsChanged` on a change, over the member `m_<name>` (a QPointer or a plain
// pointer). The Q_PROPERTY line stays written out (moc reads no macros): READ name WRITE
// setter. An input whose change does more than tell is written by hand.
#define SAVORLARK_PAGE_INPUT(Type, name, setter) SAVORLARK_PAGE_INPUT_TELLS(Type, name, setter, inputsChanged)

// The same input telling another signal: for a class whose inputs share a change signal of
// another name (`changed`, `portsChanged`) or whose readers follow one input alone.
#define SAVORLARK_PAGE_INPUT_TELLS(Type, name, setter, signal) \
  [[nodiscard]] Type* name() const { return m_##name; }        \
  void setter(Type* value) {                                   \
    if (m_##name == value) return;                             \
    m_##name = value;                                          \
    Q_EMIT signal();                                           \
  }
