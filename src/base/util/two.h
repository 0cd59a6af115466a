#pragma once

// A plain pair whose fields are read and written by name (a unit with its use count, …).
template <typename A, typename B> struct Two {
  A first;
  B second;
  bool operator==(const Two&) const = default;
};
