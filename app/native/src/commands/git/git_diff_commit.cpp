/*
 * Reads one file's diff and commits a chosen set of paths, both by running git in a checked
 * folder. File names arrive from the page as text or as base64 bytes; the command rows decode them
 * first, so the bodies work on the names' own bytes. Each body validates its arguments before the
 * git runs that use them, and returns at the first failure. A commit goes through add, commit and
 * a lookup of HEAD, in that order, because the reported sha is read back from HEAD.
 */
#include "git_diff_commit.hpp"
#include "git_commands.hpp"
#include "git_parsers.hpp"
#include "minisign.hpp"
#include "utf8.hpp"

#include <sys/stat.h>

namespace plim {

Json to_json(const GitDiff& diff) {
  return {{"text", diff.text}, {"truncated", diff.truncated}, {"binary", diff.binary}};
}

Json to_json(const GitCommitResult& result) {
  return {{"sha", result.sha}, {"files", result.files}};
}

namespace {

// The staged diff against HEAD, or against the empty tree where HEAD names
// no commit yet (an unborn branch), as `git diff --cached` compares.
GitResult<ProcOutput> staged_diff(const std::string& folder, const Pathspec& file,
                                  const std::optional<Pathspec>& renamed_from) {
  // Only a nonzero exit can mean an unborn HEAD, so a success or any other failure is returned at
  // once.
  auto run = run_git(folder, GitOp::diff(file, true, "HEAD", renamed_from));
  if (run || run.error().code != GitErrorCode::NONZERO_EXIT) return run;
  auto head = RefName::parse("HEAD");
  if (!head) return classify_git_failure(head.error());
  // HEAD names a commit, so the diff failed for another reason and its own error is the one to
  // report.
  if (run_git(folder, GitOp::verify(*head))) return run;
  // git prints the empty tree's id, which then takes HEAD's place in the same diff, so every
  // staged line shows as added.
  auto empty = run_git(folder, GitOp::empty_tree());
  if (!empty) return empty.error();
  return run_git(folder, GitOp::diff(file, true, trim_whitespace(empty->out), renamed_from));
}

}  // namespace

GitResult<GitDiff> git_diff(ShellServices& shell, const std::string& path, const std::string& file,
                            bool staged, const std::optional<std::string>& orig_path) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();
  auto spec = Pathspec::parse(file);
  if (!spec) return classify_git_failure(spec.error());
  std::optional<Pathspec> renamed_from;
  if (orig_path) {
    auto orig = Pathspec::parse(*orig_path);
    if (!orig) return classify_git_failure(orig.error());
    renamed_from = std::move(*orig);
  }

  // The rename source matters only to the staged diff. An unstaged call still has it parsed, and
  // fails if it is unusable, but then leaves it out.
  auto run = staged ? staged_diff(*folder, *spec, renamed_from) : run_git(*folder, GitOp::diff(*spec, false));
  if (!run) return run.error();
  // Here the run's own output was cut short, which is refused outright. A diff that was read whole
  // but exceeds DIFF_MAX_BYTES is shortened below instead and marked truncated.
  if (run->truncated)
    return GitError::make(GitErrorCode::DIFF_TOO_LARGE,
                          "That file's diff is larger than this app will read. Open it in a terminal.");
  std::string text = to_utf8_lossy(run->out);
  GitDiff diff;
  // Judged on the whole text, before any cut.
  diff.binary = is_binary_diff(text);
  // The limit applies to the converted text, since replacing invalid bytes can change its length.
  // Exactly 262144 bytes pass whole. With one more the text is cut, and if a three-byte character
  // starts at offset 262143, the cut falls before it and leaves 262143 bytes.
  if (text.size() > DIFF_MAX_BYTES) {
    diff.text = std::string(cut_at_char_boundary(text, DIFF_MAX_BYTES));
    diff.truncated = true;
  } else {
    diff.text = std::move(text);
  }
  return diff;
}

GitResult<GitCommitResult> git_commit(ShellServices& shell, const std::string& path,
                                      const std::string& message,
                                      const std::vector<std::string>& paths) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();
  if (paths.empty())
    return GitError::make(GitErrorCode::EMPTY_COMMIT, "Nothing was selected, so there is nothing to commit.");
  if (paths.size() > COMMIT_MAX_FILES)
    return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                          "A commit may name at most " + std::to_string(COMMIT_MAX_FILES) + " files.");
  // Paths and message are both checked before `git add`, so a refused argument leaves the index as
  // it was.
  auto specs = parse_pathspecs(paths);
  if (!specs) return classify_git_failure(specs.error());

  // The limits apply to the trimmed message, which is also the one committed: blanks alone count
  // as empty, and 8192 bytes pass where 8193 do not.
  const std::string trimmed = trim_whitespace(message);
  const std::string what = "commit message";
  if (trimmed.empty()) return classify_git_failure(not_usable(what, trimmed, "git refuses an empty message"));
  if (trimmed.size() > COMMIT_MESSAGE_MAX_BYTES)
    return classify_git_failure(not_usable(what, trimmed, "it is longer than 8 KiB"));
  if (trimmed.find('\0') != std::string::npos)
    return classify_git_failure(not_usable(what, trimmed, "it contains a NUL byte"));

  // A path that is gone from the working tree is either a tracked file
  // deleted on disk or a deletion (or a rename's source) already staged.
  // `git add` refuses the second kind outright, and `git commit -- path`
  // records both kinds on its own, so only paths present on disk are added.
  std::vector<Pathspec> present;
  for (const auto& spec : *specs) {
    struct stat st;
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
    // present and gets added.
    if (::lstat((*folder + "/" + spec.value).c_str(), &st) == 0) present.push_back(spec);
  }
  // When every chosen path is a deletion there is nothing to add, and the commit alone records
  // them.
  if (!present.empty()) {
    auto added = run_git(*folder, GitOp::add(present));
    if (!added) return added.error();
  }
  // Takes all the specs, not just the present ones, or the deletions would be left out of the
  // commit.
  auto committed = run_git(*folder, GitOp::commit(trimmed, *specs));
  if (!committed) return committed.error();

  auto head = RefName::parse("HEAD");
  if (!head) return classify_git_failure(head.error());
  auto verified = run_git(*folder, GitOp::verify(*head));
  if (!verified) return verified.error();
  // The count is of the paths given, not of files git changed: a path named twice counts as two.
  return GitCommitResult{trim_whitespace(to_utf8_lossy(verified->out)), paths.size()};
}

std::optional<std::string> path_from_wire(const std::string& text, const std::optional<std::string>& bytes) {
  // The bytes win whenever they are given, and the text is then ignored, even if the decoding
  // fails.
  if (!bytes) return text;
  return base64_decode(*bytes);
}

namespace {

GitError undecodable_name(const std::string& key) {
  return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                        "The file name in " + key + " is not base64, so this app cannot tell which file it names.");
}

}  // namespace

std::vector<CommandSpec> git_diff_commit_commands() {
  return {
      git_command("git_diff",
                  {{"path", ArgType::Text},
                   {"file", ArgType::Text},
                   {"staged", ArgType::Bool},
                   {"origPath", ArgType::OptionalText},
                   {"fileBytes", ArgType::OptionalText},
                   {"origPathBytes", ArgType::OptionalText}},
                  [](const Args& args, CommandContext& ctx) {
                    auto file = path_from_wire(args.text("file"), args.optional_text("fileBytes"));
                    if (!file) return git_failure(undecodable_name("fileBytes"));
                    std::optional<std::string> orig;
                    // origPathBytes is looked at only when origPath is there too; sent alone it
                    // has no effect.
                    if (auto text = args.optional_text("origPath")) {
                      orig = path_from_wire(*text, args.optional_text("origPathBytes"));
                      if (!orig) return git_failure(undecodable_name("origPathBytes"));
                    }
                    auto diff = git_diff(ctx.shell, args.text("path"), *file, args.boolean("staged"), orig);
                    if (!diff) return git_failure(diff.error());
                    return Outcome::success(to_json(*diff));
                  }),
      // `pathBytes`: more paths, each a name the status gave as bytes, in base64.
      git_command("git_commit",
                  {{"path", ArgType::Text},
                   {"message", ArgType::Text},
                   {"paths", ArgType::TextList},
                   {"pathBytes", ArgType::OptionalTextList}},
                  [](const Args& args, CommandContext& ctx) {
                    std::vector<std::string> paths = args.text_list("paths");
                    // Decoded names join the text ones in a single list, so COMMIT_MAX_FILES
                    // covers both together: 999 texts and 2 encoded names make 1001 and are
                    // refused. One name that does not decode fails the whole call before any git
                    // run.
                    for (const auto& encoded : args.optional_text_list("pathBytes")) {
                      auto name = path_from_wire({}, encoded);
                      if (!name) return git_failure(undecodable_name("pathBytes"));
                      paths.push_back(std::move(*name));
                    }
                    auto result = git_commit(ctx.shell, args.text("path"), args.text("message"), paths);
                    if (!result) return git_failure(result.error());
                    return Outcome::success(to_json(*result));
                  }),
  };
}

}  // namespace plim
