"""Builds of another revision beside this working tree, for the measuring
scripts of bench/ (`compare-revision`, `idle-memory`).

A revision is checked out once, as a detached git worktree under
build/revisions/<commit> of this working tree, and built there with one of the
project's presets; a later run finds the worktree and the build and only
brings the build up to date. The worktrees are registered with the repository
(`git worktree list`); `git worktree remove build/revisions/<commit>` drops one.
"""

import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def say(text):
    print(text, file=sys.stderr, flush=True)


def git(*arguments, cwd=ROOT):
    return subprocess.run(["git", *arguments], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout.strip()


def commit_of(revision):
    """The full commit a revision names, or exits with git's complaint."""
    try:
        return git("rev-parse", "--verify", "--quiet", revision + "^{commit}")
    except subprocess.CalledProcessError:
        sys.exit(f"{revision}: no such revision in {ROOT}")


def checkout(commit):
    """The source tree of `commit`: a detached worktree, made on first use."""
    tree = os.path.join(ROOT, "build", "revisions", commit)
    if not os.path.isfile(os.path.join(tree, "CMakeLists.txt")):
        os.makedirs(os.path.dirname(tree), exist_ok=True)
        say(f"checking out {commit[:10]} in {os.path.relpath(tree, ROOT)}")
        git("worktree", "add", "--detach", tree, commit)
    return tree


def build(tree, preset, target, jobs):
    """Builds `target` of the source tree `tree` with its own `preset`; the
    path of the build folder. The compiler cache is used when the environment
    names one (CMAKE_CXX_COMPILER_LAUNCHER), as for any build of the project."""
    folder = os.path.join(tree, "build", preset)
    if not os.path.isfile(os.path.join(folder, "CMakeCache.txt")):
        say(f"configuring {os.path.relpath(folder, ROOT)} ({preset})")
        quiet(["cmake", "--preset", preset], tree)
    say(f"building {target} in {os.path.relpath(folder, ROOT)}")
    quiet(["cmake", "--build", folder, "-j", str(jobs), "--target", target], tree)
    return folder


def quiet(command, cwd):
    """Runs a build step, showing its output only when it fails."""
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
    if done.returncode != 0:
        say(done.stdout[-6000:])
        sys.exit(f"failed in {cwd}: {' '.join(command)}")


def label(revision, commit):
    """How a column names a revision: as given, with its short commit."""
    short = commit[:9]
    return revision if revision.startswith(short) else f"{revision} ({short})"
