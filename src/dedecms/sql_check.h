#pragma once
// DedeCMS's query check, which dynamic pages run on every {dede:sql} statement (the admin turns it off, so
// generated static pages do not).

#include <string>
#include <string_view>

namespace tavrin::dedecms {

// Empty when the check lets `sql` through; otherwise what it objects to (UTF-8, for a message).
std::string sqlRefusal(std::string_view sql);

}  // namespace tavrin::dedecms
