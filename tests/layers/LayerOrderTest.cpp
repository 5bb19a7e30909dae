// The layers of src/ as a checked fact: every #include of a header of src/
// points to the including file's own layer or to a lower one, unless the
// README's "Layers" section allows that edge by name. The order, the files
// of src/driver that form the driver's façade (the top layer) and the
// allowed upward edges are read from the README, so the document and the
// check cannot drift apart; an allowed edge that no longer exists fails
// too, so the list only shrinks for real.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Edge = std::pair<std::string, std::string>;  // including file, included header (paths below src/)

const fs::path kSource = fs::path(OV_SOURCE_DIR) / "src";
const fs::path kReadme = fs::path(OV_SOURCE_DIR) / "README.md";

// The layers from the bottom; windows sits beside runtime. The driver's
// façade files rank above every folder.
const std::map<std::string, int> kFolderRank = {
    {"runtime", 0}, {"windows", 0}, {"hostvalues", 1}, {"driver", 2},
    {"model", 3},   {"sql", 4},     {"access", 5},     {"mariadb", 6},
};
constexpr int kFacadeRank = 7;

// The lines of the README between `<!-- layers:NAME -->` and
// `<!-- /layers:NAME -->`.
std::vector<std::string> ReadmeBlock(const std::string& name) {
  std::ifstream in(kReadme);
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.find("<!-- layers:" + name + " -->") != std::string::npos) {
      inside = true;
    } else if (line.find("<!-- /layers:" + name + " -->") != std::string::npos) {
      inside = false;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

bool IsPathChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '/';
}

// The paths in backquotes of a line, in order.
std::vector<std::string> QuotedPaths(const std::string& line) {
  std::vector<std::string> paths;
  size_t open = line.find('`');
  while (open != std::string::npos) {
    const size_t close = line.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string text = line.substr(open + 1, close - open - 1);
    bool path = !text.empty();
    for (char c : text) path = path && IsPathChar(c);
    if (path) paths.push_back(text);
    open = line.find('`', close + 1);
  }
  return paths;
}

// The header a line `#include "folder/..."` names, else empty.
std::string IncludedHeader(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return "";
  const size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

std::set<std::string> FacadeFiles() {
  std::set<std::string> files;
  for (const std::string& line : ReadmeBlock("facade")) {
    const std::vector<std::string> paths = QuotedPaths(line);
    if (!paths.empty()) files.insert(paths.front());
  }
  return files;
}

std::set<Edge> AllowedEdges() {
  std::set<Edge> edges;
  for (const std::string& line : ReadmeBlock("allowed")) {
    const std::vector<std::string> paths = QuotedPaths(line);
    if (paths.size() >= 2) edges.insert({paths[0], paths[1]});
  }
  return edges;
}

int Rank(const std::string& path, const std::set<std::string>& facade) {
  if (facade.count(path) != 0) return kFacadeRank;
  const auto found = kFolderRank.find(path.substr(0, path.find('/')));
  return found != kFolderRank.end() ? found->second : -1;
}

// Every #include "folder/..." of a file of src/ that names a layer folder.
std::vector<Edge> IncludeEdges() {
  std::vector<Edge> edges;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), kSource).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::string header = IncludedHeader(line);
      const size_t slash = header.find('/');
      if (slash != std::string::npos && kFolderRank.count(header.substr(0, slash)) != 0)
        edges.push_back({file, header});
    }
  }
  return edges;
}

// Upward edges of `edges` under the README's façade list.
std::set<Edge> Upward(const std::vector<Edge>& edges, const std::set<std::string>& facade) {
  std::set<Edge> upward;
  for (const Edge& edge : edges)
    if (Rank(edge.second, facade) > Rank(edge.first, facade)) upward.insert(edge);
  return upward;
}

TEST(LayerOrderTest, TheReadmeNamesTheFacadeAndTheAllowedEdges) {
  const std::set<std::string> facade = FacadeFiles();
  ASSERT_FALSE(facade.empty()) << "no façade list in " << kReadme;
  for (const std::string& file : facade) {
    EXPECT_EQ(file.rfind("driver/", 0), 0u) << file << ": only files of src/driver form the façade";
    EXPECT_TRUE(fs::exists(kSource / file)) << file << " is listed as façade but does not exist";
  }
}

TEST(LayerOrderTest, NoIncludePointsUpwardUnlessAllowed) {
  const std::set<std::string> facade = FacadeFiles();
  const std::set<Edge> allowed = AllowedEdges();
  const std::set<Edge> upward = Upward(IncludeEdges(), facade);
  std::ostringstream unexpected;
  for (const Edge& edge : upward)
    if (allowed.count(edge) == 0) unexpected << "\n  " << edge.first << " -> " << edge.second;
  EXPECT_TRUE(unexpected.str().empty())
      << "upward includes not allowed in the README's Layers section:" << unexpected.str();
  std::ostringstream stale;
  for (const Edge& edge : allowed)
    if (upward.count(edge) == 0) stale << "\n  " << edge.first << " -> " << edge.second;
  EXPECT_TRUE(stale.str().empty()) << "allowed edges that no longer exist (remove them from the README):"
                                   << stale.str();
}

// The check itself: an upward include is found, a downward one is not.
TEST(LayerOrderTest, TheRankingSeesUpAndDown) {
  const std::set<std::string> facade = {"driver/Top.cpp"};
  const std::vector<Edge> edges = {
      {"runtime/A.cpp", "hostvalues/B.h"},  // up
      {"model/C.cpp", "runtime/D.h"},       // down
      {"windows/E.cpp", "runtime/F.h"},     // beside
      {"mariadb/G.cpp", "driver/Top.cpp"},  // up to the façade
      {"driver/Top.cpp", "mariadb/H.h"},    // the façade reaches everything
  };
  const std::set<Edge> expected = {edges[0], edges[3]};
  EXPECT_EQ(Upward(edges, facade), expected);
}

}  // namespace
