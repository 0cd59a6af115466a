#pragma once

#include <QObject>

// The load state of a state holder: every load starts at loading and ends at ok or error.
namespace HolderState {
Q_NAMESPACE
enum class PagerState { loading, ok, error };
Q_ENUM_NS(PagerState)
}  // namespace HolderState

using PagerState = HolderState::PagerState;
