/*
 * Reports bare rethrows in coroutine handlers by turning the source into tokens and walking them
 * once with a stack of brace blocks. The tokenizer drops whatever could hold a misleading brace or
 * keyword, while keeping line numbers. At each opening brace the scanner reads backwards to decide
 * what kind of block starts there. Coroutine keywords and rethrows are then booked on the
 * innermost enclosing function or lambda. Since a coroutine keyword may come after the handler,
 * nothing is reported until that body closes.
 */
#include "rethrow_scan.h"

#include <cctype>
#include <set>
#include <string_view>

namespace rethrow_scan {
namespace {

// Placeholders for literals and numbers have word set to false, so the backward reading of a
// block's head never takes them for a name or a specifier.
struct Token {
  std::string text;
  int line = 0;
  bool word = false;  // an identifier or keyword
};

// The cast is needed because the cctype functions are undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Comments, literals and preprocessor lines dropped; a literal leaves one placeholder token.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  int line = 1;
  bool lineStart = true;
  size_t i = 0;
  const size_t n = s.size();
  // Steps over a quoted literal from its opening quote to just past the closing one. A backslash
  // takes the next character with it, so an escaped quote does not end the literal and an escaped
  // newline still counts as a line. On an unterminated literal the index may pass n, which ends
  // the main loop.
  auto skipQuoted = [&](char quote) {
    ++i;  // the opening quote
    while (i < n && s[i] != quote) {
      if (s[i] == '\\' && i + 1 < n) ++i;
      if (s[i] == '\n') ++line;
      ++i;
    }
    ++i;  // the closing quote
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Only a # that comes first on its line starts a directive. The loop stops at the final
    // newline without consuming it, so the main loop counts that line and sets lineStart again.
    if (lineStart && c == '#') {
      // A preprocessor line, with its continuations.
      while (i < n && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      i += 2;
      continue;
    }
    if (isWordStart(c)) {
      const size_t start = i;
      while (i < n && isWordChar(s[i])) ++i;
      const std::string word = s.substr(start, i - start);
      if (i < n && s[i] == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
        // R"delim( ... )delim"
        const size_t open = s.find('(', i);
        if (open == std::string::npos) break;
        // The closing mark repeats the delimiter: for R"x( it is )x", so a plain )" inside the
        // text does not end the literal. Without a closing mark the literal runs to the end of the
        // source.
        const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
        const size_t end = s.find(close, open);
        const size_t stop = end == std::string::npos ? n : end + close.size();
        for (size_t k = i; k < stop; ++k)
          if (s[k] == '\n') ++line;
        out.push_back({"\"\"", line, false});
        i = stop;
        continue;
      }
      if (i < n && (s[i] == '"' || s[i] == '\'') && (word == "u8" || word == "u" || word == "U" || word == "L")) {
        const int at = line;
        skipQuoted(s[i]);
        out.push_back({"\"\"", at, false});
        continue;
      }
      out.push_back({word, line, true});
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A number, with digit separators and exponent signs.
      while (i < n) {
        // The apostrophe has to be consumed here: in 1'000'000 it would otherwise open a character
        // literal and swallow the code after it. A sign belongs to the number only right after e,
        // E, p or P, as in 1e-5.
        const char d = s[i];
        if (isWordChar(d) || d == '.' || d == '\'') {
          ++i;
        } else if ((d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E' || s[i - 1] == 'p' || s[i - 1] == 'P')) {
          ++i;
        } else {
          break;
        }
      }
      out.push_back({"0", line, false});
      continue;
    }
    if (c == '"' || c == '\'') {
      const int at = line;
      skipQuoted(c);
      out.push_back({"\"\"", at, false});
      continue;
    }
    if (i + 1 < n) {
      const std::string two = s.substr(i, 2);
      // Keeping -> whole stops its > from counting as a template bracket. There is no >> token on
      // purpose of matching: Task<optional<T>> ends in two separate > tokens, one for each level.
      if (two == "->" || two == "::" || two == "&&") {
        out.push_back({two, line, false});
        i += 2;
        continue;
      }
    }
    out.push_back({std::string(1, c), line, false});
    ++i;
  }
  return out;
}

// The kind other covers every block that is neither body nor handler, such as a class, a
// namespace, an if, a try or a braced initializer. These are stacked too, so that each closing
// brace pops its own opening one.
enum class Kind { function, lambda, handler, other };

struct Frame {
  Kind kind = Kind::other;
  bool coroutine = false;
  std::vector<int> rethrows;  // bare rethrows in this function's own handlers
};

class Scanner {
public:
  // m_match is sized from m_t, which works because m_t is declared, and so initialized, first.
  // Parentheses and brackets are paired on separate stacks; unmatched closers keep -1.
  explicit Scanner(std::vector<Token> tokens) : m_t(std::move(tokens)), m_match(m_t.size(), -1) {
    std::vector<size_t> parens, brackets;
    for (size_t i = 0; i < m_t.size(); ++i) {
      const std::string& x = m_t[i].text;
      if (x == "(") parens.push_back(i);
      if (x == "[") brackets.push_back(i);
      if (x == ")" && !parens.empty()) {
        m_match[i] = long(parens.back());
        parens.pop_back();
      }
      if (x == "]" && !brackets.empty()) {
        m_match[i] = long(brackets.back());
        brackets.pop_back();
      }
    }
  }

  // Lines come out in the order in which bodies close, so a nested coroutine lambda's rethrows
  // precede those of the function around it. A body whose closing brace is absent yields nothing.
  std::vector<int> run() {
    std::vector<int> found;
    std::vector<Frame> stack;
    for (size_t i = 0; i < m_t.size(); ++i) {
      const std::string& x = m_t[i].text;
      if (x == "{") {
        stack.push_back({classify(long(i), insideFunction(stack)), false, {}});
      } else if (x == "}") {
        if (stack.empty()) continue;
        Frame done = std::move(stack.back());
        stack.pop_back();
        if (done.coroutine) found.insert(found.end(), done.rethrows.begin(), done.rethrows.end());
      } else if (x == "co_await" || x == "co_return" || x == "co_yield") {
        if (Frame* f = innermostFunction(stack)) f->coroutine = true;
      } else if (x == "throw" && i + 1 < m_t.size() && m_t[i + 1].text == ";") {
        bool inHandler = false;
        // Walks outwards to the nearest function or lambda. The rethrow counts only if a handler
        // lies between, so a throw in a lambda is not charged to a handler around that lambda. It
        // is stored even if the body is not yet known to be a coroutine.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
          if (it->kind == Kind::handler) inHandler = true;
          if (it->kind == Kind::function || it->kind == Kind::lambda) {
            if (inHandler) it->rethrows.push_back(m_t[i].line);
            break;
          }
        }
      }
    }
    return found;
  }

private:
  static bool insideFunction(const std::vector<Frame>& stack) {
    for (const Frame& f : stack)
      if (f.kind == Kind::function || f.kind == Kind::lambda) return true;
    return false;
  }
  static Frame* innermostFunction(std::vector<Frame>& stack) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (it->kind == Kind::function || it->kind == Kind::lambda) return &*it;
    return nullptr;
  }

  // Out-of-range indexes give an empty string, which lets callers look one token before the first
  // without a check of their own.
  [[nodiscard]] const std::string& at(long i) const {
    static const std::string none;
    return i >= 0 && size_t(i) < m_t.size() ? m_t[size_t(i)].text : none;
  }

  // The index before a template argument list that ends at i ('>'), or -1.
  [[nodiscard]] long beforeAngles(long i) const {
    // For Task<void> the depth goes to 1 at >, back to 0 at <, and the index of Task is returned.
    // A semicolon or brace on the way means that the > closed no argument list.
    int depth = 0;
    for (; i >= 0; --i) {
      const std::string& x = at(i);
      if (x == ";" || x == "{" || x == "}") return -1;
      if (x == ">") ++depth;
      if (x == "<" && --depth == 0) return i - 1;
    }
    return -1;
  }

  // A lambda introducer ends at i (']'): '[' not used as a subscript.
  [[nodiscard]] bool isLambdaIntroducer(long i) const {
    const long open = m_match[size_t(i)];
    if (open < 0) return false;
    const Token* before = open > 0 ? &m_t[size_t(open - 1)] : nullptr;
    if (!before) return true;
    static const std::set<std::string_view> leadIns{"return", "co_return", "co_await", "co_yield", "throw", "case",
                                                    "else", "do"};
    // After a word, a bracket is a subscript, as in a[0], unless the word is one an expression can
    // follow, as in return [..]. After other tokens, such as ( or = or a comma, it opens a lambda;
    // after ), ] or a literal it is a subscript.
    if (before->word) return leadIns.count(before->text) > 0;
    return before->text != ")" && before->text != "]" && before->text != "\"\"";
  }

  // Reads back from the opening brace. For "h() noexcept(false) {" it meets the parentheses of
  // noexcept, steps before that word, and then finds the empty list of h, which makes the block a
  // function. For "[]() -> Task<void> {" it passes the return type and the list and stops at the
  // introducer.
  Kind classify(long brace, bool inFunction) const {
    static const std::set<std::string_view> control{"if", "for", "while", "switch", "foreach", "Q_FOREACH"};
    static const std::set<std::string_view> specifierCalls{"noexcept", "requires", "decltype", "alignas", "throw"};
    long j = brace - 1;
    while (j >= 0) {
      // Skip a trailing return type and the specifiers after a parameter list.
      while (j >= 0) {
        const Token& t = m_t[size_t(j)];
        if (t.text == ">") {
          j = beforeAngles(j);
        } else if ((t.word && !control.count(t.text) && t.text != "catch") || t.text == "::" || t.text == "*" ||
                   t.text == "&" || t.text == "&&" || t.text == "->") {
          --j;
        } else {
          break;
        }
      }
      if (j < 0) return Kind::other;
      const std::string& x = at(j);
      if (x == "]") return isLambdaIntroducer(j) ? Kind::lambda : Kind::other;
      if (x != ")") return Kind::other;
      const long open = m_match[size_t(j)];
      if (open < 0) return Kind::other;
      long k = open - 1;
      if (at(k) == ">") {
        // A template lambda "[]<typename T>(...)", or a call of a template.
        const long b = beforeAngles(k);
        if (b >= 0 && at(b) == "]") return isLambdaIntroducer(b) ? Kind::lambda : Kind::other;
      }
      if (at(k) == "]") return isLambdaIntroducer(k) ? Kind::lambda : Kind::other;
      if (at(k) == "catch") return Kind::handler;
      if (control.count(at(k))) return Kind::other;
      if (specifierCalls.count(at(k))) {
        j = k - 1;  // "noexcept(...)" and the like: the parameter list is further back
        continue;
      }
      // A parameter list: a function at namespace or class level; inside a function it is
      // a macro's argument list.
      return inFunction ? Kind::other : Kind::function;
    }
    return Kind::other;
  }

  std::vector<Token> m_t;
  // For the index of a closing parenthesis or bracket, the index of its opener; -1 for every other
  // token.
  std::vector<long> m_match;
};

}  // namespace

std::vector<int> bareRethrowsInCoroutineHandlers(const std::string& source) {
  return Scanner(tokenize(source)).run();
}

}  // namespace rethrow_scan
