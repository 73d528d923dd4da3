// thicket_bench_gen: writes a game file and a script of typed lines for the
// benchmarks. The output depends only on the options: the random numbers come
// from a fixed generator with the given seed and no library distribution, so
// every machine writes the same bytes.
//
//   thicket_bench_gen GAME SCRIPT [--nodes N] [--bytes B] [--overlays K]
//                     [--text L] [--fixed] [--lines M] [--stay N] [--seed S]
//
// The command tree holds verbs; each verb holds a default action, K status
// overlays and 8 objects; each object holds a default action, K overlays and
// 3 modifiers (texts, and an array with a directive). Verbs are added until
// the tree holds N values (objects, arrays and scalars below "game") or the
// file would pass B bytes, so games of any size share one local structure.
// Keys come in mixed letter case, some colliding after lower-casing; verbs and
// objects have synonyms. Script lines type verb, filler, object and modifier
// with random case and delimiters, a tenth of them words the game lacks.
// The verbs are drawn from the whole game, or with --stay N from 9 verbs that
// change every N lines, as a player stays in one place for a while.
//
// --fixed makes every reply one text of exactly L bytes and the start and end
// actions silent, so a program that writes L bytes per line does the same
// console work (see minimal_io.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Options {
  std::uint64_t nodes = 1000;
  std::uint64_t bytes = 0;  // 0: no limit
  int overlays = 2;
  int textLength = 40;
  bool fixed = false;
  std::uint64_t lines = 1000;
  std::uint64_t stay = 0;  // 0: every line draws from all verbs
  std::uint64_t seed = 1;
};

constexpr int kObjectsPerVerb = 8;
constexpr int kModifiersPerObject = 3;
constexpr int kNounPool = 64;
constexpr int kModifierPool = 16;

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  std::uint64_t z = a * 0x9e3779b97f4a7c15ULL + b + 0x632be59bd9b4e019ULL;
  z = (z ^ (z >> 29)) * 0xbf58476d1ce4e5b9ULL;
  return z ^ (z >> 32);
}

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

 private:
  std::uint64_t state_;
};

const char* const kSyllables[] = {
    "ba", "be", "bi", "bo", "bu", "da", "de", "di", "do", "du", "fa", "fe", "fi", "fo",
    "fu", "ga", "ge", "gi", "go", "gu", "ka", "ke", "ki", "ko", "ku", "la", "le", "li",
    "lo", "lu", "ma", "me", "mi", "mo", "mu", "na", "ne", "ni", "no", "nu", "pa", "pe",
    "pi", "po", "pu", "ra", "re", "ri", "ro", "ru", "sa", "se", "si", "so", "su", "ta",
    "te", "ti", "to", "tu", "va", "ve", "vi", "vo", "vu", "za", "ze", "zi", "zo", "zu"};
constexpr std::uint64_t kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

// The objects of a verb and the modifiers of an object, so that the script
// can name them without rebuilding the game.
std::uint64_t objectOf(std::uint64_t seed, std::uint64_t verb, int o) {
  const std::uint64_t first = mix(seed, verb) % kNounPool;
  return (first + static_cast<std::uint64_t>(o) * 7) % kNounPool;
}

std::uint64_t modifierOf(std::uint64_t seed, std::uint64_t verb, std::uint64_t noun, int m) {
  const std::uint64_t first = mix(mix(seed, verb), noun) % kModifierPool;
  return (first + static_cast<std::uint64_t>(m) * 5) % kModifierPool;
}

// A distinct word for each index; the ending keeps the kinds apart.
std::string word(std::uint64_t index, char ending) {
  std::string w;
  do {
    w += kSyllables[index % kSyllableCount];
    index /= kSyllableCount;
  } while (index != 0);
  if (w.size() < 4) w += "xa";  // no syllable holds an x: no clash
  w += ending;
  return w;
}

std::string verbWord(std::uint64_t i) { return word(i, 'r'); }
std::string nounWord(std::uint64_t i) { return word(i, 'n'); }
std::string modifierWord(std::uint64_t i) { return word(i, 's'); }
std::string substituteWord(std::uint64_t i) { return word(i, 'x'); }

// Writes JSON text to a file and counts its bytes.
class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {}
  void raw(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    written_ += text.size();
  }
  void string(const std::string& text) { raw("\"" + text + "\""); }
  std::uint64_t written() const { return written_; }

 private:
  std::FILE* file_;
  std::uint64_t written_ = 0;
};

// Random letter case for a key: mostly lower, some capitalized, some upper.
std::string keyCase(Random& random, std::string key) {
  const std::uint64_t roll = random.below(10);
  if (roll == 0) {
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  } else if (roll <= 2) {
    key[0] = static_cast<char>(key[0] - 32);
  }
  return key;
}

class GameWriter {
 public:
  GameWriter(const Options& options, Writer& out)
      : options_(options), out_(out), random_(options.seed) {}

  // Writes the game; returns the number of verbs.
  std::uint64_t write();
  std::uint64_t nodes() const { return nodes_; }

 private:
  std::string text(const char* lead);
  void action(const char* lead);
  void overlays(int depth);
  void object(std::uint64_t verb, std::uint64_t noun);
  void verb(std::uint64_t index);
  void synonyms(std::uint64_t verbs);

  const Options& options_;
  Writer& out_;
  Random random_;
  std::uint64_t nodes_ = 0;
};

// Prose of the chosen length; in fixed mode exactly textLength bytes with no
// variable reference, else around it and sometimes naming the remainder.
std::string GameWriter::text(const char* lead) {
  std::string t = lead;
  std::size_t length = static_cast<std::size_t>(options_.textLength);
  if (!options_.fixed) {
    length = length / 2 + random_.below(length + 1);
    if (random_.chance(10)) t += "(%remainder%) ";
  }
  while (t.size() < length) {
    t += word(random_.below(5000), 'e');
    t += random_.chance(10) ? ". " : " ";
  }
  t.resize(length);
  if (!t.empty() && t.back() == ' ') t.back() = '.';
  return t;
}

void GameWriter::action(const char* lead) {
  ++nodes_;
  out_.string(text(lead));
}

// K overlays, each with one word member. Their conditions hold, the second
// by substitution, except every third, which does not. A single overlay is
// written as an object now and then, which the format allows.
void GameWriter::overlays(int depth) {
  if (options_.overlays == 0) return;
  out_.raw(",\"*status*\":");
  const bool single = options_.overlays == 1 && random_.chance(50);
  if (!single) {
    out_.raw("[");
    ++nodes_;
  }
  for (int i = 0; i < options_.overlays; ++i) {
    if (i > 0) out_.raw(",");
    static const char* const kConditions[] = {"mode=day", "%who%=guard", "mode=night"};
    out_.raw("{\"*if*\":");
    out_.string(kConditions[i % 3]);
    out_.raw(",");
    const std::string key = depth == 0   ? verbWord(random_.below(4))
                            : depth == 1 ? nounWord(random_.below(kNounPool))
                                         : modifierWord(random_.below(kModifierPool));
    out_.string(keyCase(random_, key));
    out_.raw(":");
    action("Lit. ");
    out_.raw("}");
    nodes_ += 2;
  }
  if (!single) out_.raw("]");
}

void GameWriter::object(std::uint64_t verb, std::uint64_t noun) {
  ++nodes_;
  out_.raw("{\"\":");
  action("You see nothing special. ");
  overlays(2);
  for (int m = 0; m < kModifiersPerObject; ++m) {
    const std::uint64_t modifier = modifierOf(options_.seed, verb, noun, m);
    out_.raw(",");
    out_.string(keyCase(random_, modifierWord(modifier)));
    out_.raw(":");
    if (m == 1) {
      // An array: a directive, then the text.
      nodes_ += 2;
      out_.raw("[");
      out_.string("s:last=" + nounWord(noun));
      out_.raw(",");
      action("Done. ");
      out_.raw("]");
    } else {
      action("Done. ");
    }
  }
  out_.raw("}");
}

void GameWriter::verb(std::uint64_t index) {
  ++nodes_;
  out_.raw("{\"\":");
  action("What? ");
  overlays(1);
  for (int o = 0; o < kObjectsPerVerb; ++o) {
    const std::uint64_t noun = objectOf(options_.seed, index, o);
    std::string key = nounWord(noun);
    out_.raw(",");
    // Now and then a key twice in two cases. Of colliding keys the loader
    // keeps the last one in byte order that is not lower case, the object.
    if (random_.chance(2)) {
      std::string upper = key;
      for (char& c : upper) c = static_cast<char>(c - 32);
      out_.string(upper);
      out_.raw(":");
      action("Shadowed. ");
      out_.raw(",");
      key[0] = static_cast<char>(key[0] - 32);
    } else {
      key = keyCase(random_, key);
    }
    out_.string(key);
    out_.raw(":");
    object(index, noun);
  }
  out_.raw("}");
}

void GameWriter::synonyms(std::uint64_t verbs) {
  out_.raw("{\"Synonyms\":[");
  std::uint64_t substitute = 0;
  bool first = true;
  auto entry = [&](const std::string& canonical) {
    if (!first) out_.raw(",");
    first = false;
    out_.raw(random_.chance(20) ? "{\"Word\":" : "{\"word\":");
    out_.string(canonical);
    out_.raw(",\"subs\":[");
    out_.string(substituteWord(substitute++));
    out_.raw(",");
    out_.string(keyCase(random_, substituteWord(substitute++)));
    out_.raw("]}");
  };
  for (std::uint64_t n = 0; n < kNounPool; ++n) entry(nounWord(n));
  // One verb in four has synonyms; the generator of the script knows which.
  for (std::uint64_t v = 0; v < verbs; v += 4) entry(verbWord(v));
  out_.raw("],\n");
}

std::uint64_t GameWriter::write() {
  // The synonyms come first in the file but name the verbs, whose number is
  // known only at the end; so the tree goes to a temporary file first.
  std::FILE* tree = std::tmpfile();
  if (tree == nullptr) {
    std::perror("tmpfile");
    std::exit(1);
  }
  Writer treeOut(tree);
  GameWriter inner(options_, treeOut);
  inner.random_ = Random(options_.seed * 31 + 7);
  treeOut.raw("\"Game\":{\"\":");
  inner.action("I do not understand. ");
  inner.overlays(0);
  std::uint64_t verbs = 0;
  while (verbs < 4 || ((options_.nodes == 0 || inner.nodes_ < options_.nodes) &&
                       (options_.bytes == 0 || treeOut.written() < options_.bytes))) {
    treeOut.raw(",\n");
    treeOut.string(keyCase(inner.random_, verbWord(verbs)));
    treeOut.raw(":");
    inner.verb(verbs);
    ++verbs;
  }
  treeOut.raw("}\n");
  nodes_ = inner.nodes_ + 1;

  synonyms(verbs);
  if (options_.fixed) {
    out_.raw("\"Start\":[\"s:mode=day\",\"s:who=guard\"],\n");
  } else {
    out_.raw("// Set the scene.\n\"Start\":[\"s:mode=day\",\"s:who=guard\",");
    out_.string(text("Welcome. "));
    out_.raw("],\n\"END\":");
    out_.string(text("Goodbye. "));
    out_.raw(",\n");
  }
  std::rewind(tree);
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, tree)) > 0) {
    out_.raw(std::string(buffer, got));
  }
  std::fclose(tree);
  out_.raw("}\n");
  return verbs;
}

const char* const kFillers[] = {"the", "a", "my", "that"};
const char* const kSeparators[] = {" ", "  ", ", ", " - ", "\t"};

std::string randomCase(Random& random, std::string w) {
  const std::uint64_t roll = random.below(8);
  if (roll == 0) {
    for (char& c : w) c = static_cast<char>(c - 32);
  } else if (roll == 1) {
    w[0] = static_cast<char>(w[0] - 32);
  }
  return w;
}

// Lines of the same shape whatever the size of the game: a verb (or one of
// its synonyms), a filler, one of the verb's objects and a modifier.
void writeScript(const Options& options, std::uint64_t verbs, std::FILE* file) {
  Random random(options.seed * 77 + 3);
  std::uint64_t base = 0;
  for (std::uint64_t i = 0; i < options.lines; ++i) {
    std::string line;
    if (random.chance(10)) {
      line = randomCase(random, word(random.below(900), 'q')) + " " +
             randomCase(random, word(random.below(900), 'q'));
    } else {
      if (options.stay != 0 && i % options.stay == 0) base = random.below(verbs);
      const std::uint64_t v =
          options.stay == 0 ? random.below(verbs) : (base + random.below(9)) % verbs;
      std::string verb = verbWord(v);
      if (v % 4 == 0 && random.chance(30)) {
        // The substitutes of verb v were numbered after the nouns' ones.
        verb = substituteWord(2 * kNounPool + 2 * (v / 4) + random.below(2));
      }
      line = randomCase(random, verb);
      line += kSeparators[random.below(5)];
      line += kFillers[random.below(4)];
      line += kSeparators[random.below(5)];
      const std::uint64_t noun = objectOf(options.seed, v, static_cast<int>(random.below(kObjectsPerVerb)));
      line += randomCase(random, nounWord(noun));
      line += kSeparators[random.below(5)];
      const int m = static_cast<int>(random.below(kModifiersPerObject));
      line += randomCase(random, modifierWord(modifierOf(options.seed, v, noun, m)));
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
  }
}

[[noreturn]] void usage() {
  std::cerr << "usage: thicket_bench_gen GAME SCRIPT [--nodes N] [--bytes B] "
               "[--overlays K] [--text L] [--fixed] [--lines M] [--stay N] [--seed S]\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  Options options;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::uint64_t {
      if (i + 1 >= argc) usage();
      return std::strtoull(argv[++i], nullptr, 10);
    };
    if (arg == "--nodes") {
      options.nodes = value();
    } else if (arg == "--bytes") {
      options.bytes = value();
      options.nodes = 0;
    } else if (arg == "--overlays") {
      options.overlays = static_cast<int>(value());
    } else if (arg == "--text") {
      options.textLength = static_cast<int>(value());
    } else if (arg == "--fixed") {
      options.fixed = true;
    } else if (arg == "--lines") {
      options.lines = value();
    } else if (arg == "--stay") {
      options.stay = value();
    } else if (arg == "--seed") {
      options.seed = value();
    } else {
      usage();
    }
  }
  std::FILE* game = std::fopen(argv[1], "wb");
  std::FILE* script = std::fopen(argv[2], "wb");
  if (game == nullptr || script == nullptr) {
    std::perror("open");
    return 1;
  }
  Writer out(game);
  GameWriter writer(options, out);
  const std::uint64_t verbs = writer.write();
  writeScript(options, verbs, script);
  std::fclose(game);
  std::fclose(script);
  std::cerr << argv[1] << ": " << out.written() << " bytes, " << verbs << " verbs, "
            << writer.nodes() << " tree values\n";
  return 0;
}
