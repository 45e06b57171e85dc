#!/bin/sh
# torva: the installed game's launcher. The game reads `assets` and writes `screenshot.bmp` in
# its current folder; this runs it in the player's own game folder, $XDG_DATA_HOME/torva
# (~/.local/share/torva by default), made on first start, whose `assets` is a link to the
# installed campaign. Nothing is written under the installation prefix.
#
#   torva [LEVEL]          a level named by a path from the current folder is passed on as an
#                          absolute path; any other name is the game's own (under assets\). A
#                          name that is neither is reported against both folders and passed on
#                          from the current one, so the game's own message names that path too.
#   torva --help | --version | --preview:NAME    passed to the game unchanged
#
# TORVA_RECORD=FILE (record the session's keys) names a file from the current folder: it is
# passed on as an absolute path, since the game runs in the game folder.
set -u

# The prefix is found from where this script lies, so a tree installed under DESTDIR or moved
# elsewhere works as well.
self=$(readlink -f -- "$0") || { echo "torva: cannot find where the launcher lies" >&2; exit 1; }
prefix=$(dirname -- "$(dirname -- "$self")")
game=$prefix/libexec/torva/torva
campaign=$prefix/share/torva/assets

case ${1-} in
  --*) exec "$game" "$@" ;;
esac

# A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
case ${XDG_DATA_HOME-} in
  /*) base=$XDG_DATA_HOME ;;
  *)
    if [ -z "${HOME-}" ]; then
      echo "torva: neither XDG_DATA_HOME nor HOME is set: there is no place for the game folder" >&2
      exit 1
    fi
    base=$HOME/.local/share
    ;;
esac
folder=$base/torva
mkdir -p -- "$folder" || { echo "torva: cannot create the game folder $folder" >&2; exit 1; }

# The link is made or moved to this installation's campaign; an `assets` folder the player made
# there (a campaign of their own) is left as it is.
link=$folder/assets
if [ -L "$link" ] || [ ! -e "$link" ]; then
  if [ "$(readlink -- "$link" 2>/dev/null)" != "$campaign" ]; then
    ln -sfn -- "$campaign" "$link" || { echo "torva: cannot link $link to $campaign" >&2; exit 1; }
  fi
fi

case ${TORVA_RECORD-} in
  ''|/*) ;;
  *) TORVA_RECORD=$(pwd -P)/$TORVA_RECORD; export TORVA_RECORD ;;
esac

# in_game_assets NAME: whether the game would find NAME in the game folder, as it resolves a
# level (under assets\ unless it starts with assets\; "\" a separator; any case).
in_game_assets() {
  local rel
  rel=$(printf '%s' "$1" | tr '\\' '/')
  case $rel in
    [Aa][Ss][Ss][Ee][Tt][Ss]/*) ;;
    *) rel=assets/$rel ;;
  esac
  [ -e "$folder/$rel" ] && return 0
  # Glob characters of the name stand for themselves.
  rel=$(printf '%s' "$rel" | sed 's/[][*?\\]/\\&/g')
  [ -n "$(find -L "$folder/assets/" -ipath "$folder/$rel" -print -quit 2>/dev/null)" ]
}

if [ $# -ge 1 ]; then
  level=$1
  case $level in
    /*|\\*|?:*) ;;   # absolute, as the game takes it
    *)
      if [ -f "$level" ]; then
        level=$(pwd -P)/$level
      elif ! in_game_assets "$level"; then
        here=$(pwd -P)
        echo "torva: $level: no such level in this folder ($here) nor in the game's assets ($folder/assets)" >&2
        level=$here/$level
      fi
      ;;
  esac
  cd -- "$folder" || exit 1
  exec "$game" "$level"
fi
cd -- "$folder" || exit 1
exec "$game"
