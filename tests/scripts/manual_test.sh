#!/usr/bin/env bash
# The HTML manual as built: every data set that grivlet-cli lists has its page,
# reached from the index, holding every layer and option caption that
# "grivlet-cli describe" prints; every page is well-formed HTML to xmllint;
# every link between the pages leads to a file of the manual.
# Usage: manual_test.sh <grivlet-cli> <manual folder>
set -uo pipefail
cli=$1
help=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

missing=$(mktemp)
trap 'rm -f "$missing"' EXIT

[ -f "$help/index.html" ] || { echo "FAIL: no $help/index.html" >&2; exit 1; }

# The text as it stands in HTML (the captions hold no markup of their own).
html_text() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

ids=$("$cli" datasets | cut -f1)
[ "$(wc -l <<<"$ids")" -ge 20 ] || fail "datasets lists too few data sets: $ids"
for id in $ids; do
  page="$help/dataset-$id.html"
  if [ ! -f "$page" ]; then fail "$id: no page $page"; continue; fi
  grep -qF "href=\"dataset-$id.html\"" "$help/index.html" || fail "$id: the index does not link its page"
  caption=$("$cli" describe "$id" | sed -n 's/^caption\t//p')
  grep -qF "<h1>$(html_text "$caption")</h1>" "$page" || fail "$id: caption '$caption' is not the page's title"
  # Layer lines: "  <n>\t<caption>\t<name>..."; option lines: "  <option>\t<caption>\t<values>".
  "$cli" describe "$id" | grep -P '^  [^\t ]+\t' | while IFS=$'\t' read -r key text rest; do
    key=${key#  }
    grep -qF "$(html_text "$text")" "$page" || echo "$id: '$text' ($key) is missing"
    if [[ $key =~ ^[0-9]+$ ]]; then
      name=${rest%%$'\t'*}
      case "$name" in "(empty)"|"(no name)") ;; *)
        grep -qF "<code>$(html_text "$name")</code>" "$page" || echo "$id: default name '$name' of layer $key is missing" ;;
      esac
    else
      grep -qF "<code>$key</code>" "$page" || echo "$id: option $key is missing"
      # Values: "skip=出力しない, zero=０で出力, ..." or "1, 2, ...".
      IFS=',' read -r -a choices <<<"$rest"
      for choice in "${choices[@]}"; do
        value=${choice# }
        value=${value%%=*}
        grep -qF "<code>$key=$(html_text "$value")</code>" "$page" || echo "$id: value $key=$value is missing"
      done
    fi
  done > "$missing"
  while read -r line; do fail "$line"; done < "$missing"
done

pages=("$help"/*.html)
[ ${#pages[@]} -ge 4 ] || fail "only ${#pages[@]} pages"
for page in "${pages[@]}"; do
  out=$(xmllint --html --noout "$page" 2>&1) || fail "$(basename "$page"): xmllint failed: $out"
  [ -z "$out" ] || fail "$(basename "$page"): xmllint: $out"
  grep -q '<meta charset="utf-8">' "$page" || fail "$(basename "$page"): no charset"
  iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1 || fail "$(basename "$page"): not UTF-8"
  # Links to pages of the manual (no scheme); an anchor must be an id of its page.
  for href in $(grep -oP '(href|src)="\K[^"]+' "$page"); do
    case "$href" in *://*|mailto:*) fail "$(basename "$page"): links outside the manual: $href"; continue ;; esac
    file=${href%%#*}
    anchor=${href#"$file"}
    target="$help/${file:-$(basename "$page")}"
    [ -f "$target" ] || { fail "$(basename "$page"): broken link $href"; continue; }
    if [ -n "$anchor" ]; then
      grep -qF "id=\"${anchor#\#}\"" "$target" || fail "$(basename "$page"): no anchor $href"
    fi
  done
done

[ $failures -eq 0 ] && echo "all passed (${#pages[@]} pages)"
exit $((failures > 0))
