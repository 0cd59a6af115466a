#pragma once

#include <modest/finder/finder.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>
#include <myhtml/callback.h>
#include <myhtml/myhtml.h>
#include <myhtml/serialization.h>
#include <myhtml/tree.h>

#include "base/util/fixed_library.h"

#include <memory>

// The Modest HTML parser, CSS engine and finder, opened at the first web page read instead of
// at every start (a fixed library: base/util/fixed_library.h): only an import needs them.
class ModestLibrary {
public:
  // The program's copy, opened at the first call (from any thread); throws when the library or
  // one of its functions is missing.
  static const ModestLibrary& required();
  // Opens the library of that name; null when it or one of the functions is missing.
  static std::unique_ptr<ModestLibrary> open(const char* soname);

#define SL_MODEST_FUNCTIONS(X) \
  X(modest_finder_by_selectors_list) \
  X(modest_finder_create_simple) \
  X(modest_finder_destroy) \
  X(mycss_create) \
  X(mycss_destroy) \
  X(mycss_entry_create) \
  X(mycss_entry_destroy) \
  X(mycss_entry_init) \
  X(mycss_entry_selectors) \
  X(mycss_init) \
  X(mycss_selectors_list_destroy) \
  X(mycss_selectors_parse) \
  X(myhtml_attribute_by_key) \
  X(myhtml_attribute_value) \
  X(myhtml_callback_tree_node_insert_set) \
  X(myhtml_collection_destroy) \
  X(myhtml_create) \
  X(myhtml_destroy) \
  X(myhtml_encoding_set) \
  X(myhtml_init) \
  X(myhtml_node_child) \
  X(myhtml_node_next) \
  X(myhtml_node_parent) \
  X(myhtml_node_remove) \
  X(myhtml_node_tag_id) \
  X(myhtml_node_text) \
  X(myhtml_parse_chunk) \
  X(myhtml_parse_chunk_end) \
  X(myhtml_serialization_tree_callback) \
  X(myhtml_tag_name_by_id) \
  X(myhtml_tree_create) \
  X(myhtml_tree_destroy) \
  X(myhtml_tree_get_document) \
  X(myhtml_tree_get_node_body) \
  X(myhtml_tree_get_node_html) \
  X(myhtml_tree_init)
  SL_MODEST_FUNCTIONS(SL_FIXED_LIBRARY_MEMBER)

private:
  ModestLibrary() = default;
};
