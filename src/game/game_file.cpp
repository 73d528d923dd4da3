#include "game/game_file.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <json/reader.h>

#include "game/normalize.h"
#include "game/synonyms.h"

const char kErrorOpening[] = "Error opening game file.";
const char kSyntaxErrorPrefix[] = "Syntax error:\n";
const char kNotAnObject[] = "Game file must be a JSON object.";
const char kDefaultGamePath[] = "game.txt";

namespace {

std::unique_ptr<Json::CharReader> newGameReader() {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["failIfExtra"] = false;
  // JsonCpp accepts these by default; game files may not use them.
  builder["allowTrailingCommas"] = false;
  builder["skipBom"] = false;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

}  // namespace

bool parseGameText(const std::string& text, Json::Value* document, std::string* err) {
  std::string errors;
  bool parsed;
  try {
    parsed = newGameReader()->parse(text.data(), text.data() + text.size(),
                                    document, &errors);
  } catch (const Json::Exception& e) {
    // The reader raises instead of failing when nesting passes its limit.
    parsed = false;
    errors = e.what();
  }
  if (!parsed) *err = kSyntaxErrorPrefix + errors;
  return parsed;
}

bool loadGameFile(const std::string& path, Json::Value* document, std::string* err) {
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (file.is_open()) {
    // Only a regular file has a size worth trusting; a directory or a pipe
    // grows the text as it is read.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      const std::uintmax_t size = std::filesystem::file_size(path, error);
      if (!error && size <= kMaxGameFileBytes) text.reserve(static_cast<std::size_t>(size));
    }
    char chunk[1 << 16];
    while (text.size() <= kMaxGameFileBytes &&
           (file.read(chunk, sizeof chunk) || file.gcount() > 0)) {
      text.append(chunk, static_cast<std::size_t>(file.gcount()));
    }
  }
  // A directory opens but cannot be read; it is no game file either. Nor is
  // a file too long to hold, or a device that never ends.
  if (!file.is_open() || file.bad() || text.size() > kMaxGameFileBytes) {
    *err = kErrorOpening;
    return false;
  }
  file.close();
  return parseGameText(text, document, err);
}

namespace {

bool prepareDocument(Json::Value* document, SynonymTable& synonyms, std::string* err) {
  if (!document->isObject() && !document->isNull()) {
    *err = kNotAnObject;
    return false;
  }
  normalizeKeys(*document);
  return loadSynonyms(*document, synonyms, err);
}

}  // namespace

bool loadGameText(const std::string& text, Json::Value* document,
                  SynonymTable& synonyms, std::string* err) {
  return parseGameText(text, document, err) && prepareDocument(document, synonyms, err);
}

bool loadGame(const std::string& path, Json::Value* document,
              SynonymTable& synonyms, std::string* err) {
  return loadGameFile(path, document, err) && prepareDocument(document, synonyms, err);
}
