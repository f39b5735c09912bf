#!/usr/bin/env bash
# The LV2 bundle as hosts and validators meet it: lv2_validate accepts every TTL file of the
# bundle against the installed LV2 vocabularies; lv2ls finds the plug-in through LV2_PATH;
# lv2info shows its name and maintainer, its X11 editor, one atom output port carrying
# MIDI events, no audio port, and one named control input port per parameter in the
# parameters' order; the plug-in is typed lv2:MIDIPlugin, checked by URI.
#
# Usage: check-bundle.sh BUNDLE_DIR
set -uo pipefail

bundle=$(cd "${1:?usage: check-bundle.sh BUNDLE_DIR}" && pwd) || exit 1
uri=urn:zabrin:plugin
failures=0
fail() {
    echo "check-bundle: FAIL: $*"
    failures=$((failures + 1))
}

for tool in lv2_validate lv2ls lv2info sordi; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-bundle: $tool is missing (Debian packages lilv-utils, lv2-dev, sordi)" >&2
        exit 1
    fi
done

echo "=== lv2_validate"
(cd "$bundle" && lv2_validate manifest.ttl zabrin.ttl presets.ttl) >validate.log 2>&1
status=$?
grep -v '^Skipping' validate.log
if ((status != 0)) || ! grep -q '^Found 0 errors' validate.log; then
    fail "lv2_validate refuses the bundle (status $status)"
fi
if grep -qi 'warning' validate.log; then
    fail "lv2_validate warns"
fi

# This bundle and the system's LV2 vocabularies (the classes' names), and nothing of a user's.
path=$(mktemp -d)
trap 'rm -rf "$path"' EXIT
ln -s "$bundle" "$path/zabrin.lv2"
export LV2_PATH=$path:/usr/lib/lv2

echo "=== lv2ls"
lv2ls | tee lv2ls.log
grep -qx "$uri" lv2ls.log || fail "lv2ls does not list $uri"

echo "=== lv2info"
lv2info "$uri" >lv2info.log 2>&1 || fail "lv2info fails"
expect() {
    grep -Eq "$1" lv2info.log || fail "lv2info shows no line matching: $1"
}
expect '^[[:space:]]+Name:[[:space:]]+Zabrin$'
expect '^[[:space:]]+Author:[[:space:]]+Ovindu$'
# The class by its URI: the label lv2info prints is whatever the installed bundles call the
# class, and some relabel it (x42-plugins' manifest names lv2:MIDIPlugin "MIDI").
# Read from a file: grep -q leaving a pipe early would fail sordi's write under pipefail.
sordi "file://$bundle/zabrin.ttl" >zabrin.nt 2>/dev/null || fail "sordi cannot read zabrin.ttl"
rdf_type='<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>'
if ! grep -qF "<$uri> $rdf_type <http://lv2plug.in/ns/lv2core#MIDIPlugin> ." zabrin.nt; then
    fail "the plug-in is not typed lv2:MIDIPlugin"
fi
expect '^[[:space:]]+Single manual$'
expect '^[[:space:]]+Double manual$'
expect '^[[:space:]]+Semitones$'
# The editor, an X11 UI.
expect '^[[:space:]]+urn:zabrin:ui$'
expect '^[[:space:]]+Class:[[:space:]]+http://lv2plug.in/ns/extensions/ui#X11UI$'

# The ports, one record per port: index, types, symbol and name.
python3 - lv2info.log "$(dirname "${BASH_SOURCE[0]}")/port-symbols.txt" <<'PY' || failures=$((failures + 1))
import re, sys

ports, current = [], None
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r"\s+Port (\d+):", line)
    if m:
        current = {"index": int(m.group(1)), "types": set(), "symbol": None, "name": None}
        ports.append(current)
        continue
    if current is None:
        continue
    m = re.match(r"\s+(Type:)?\s+(http\S+#\w+)$", line)
    if m and (m.group(1) or current["symbol"] is None):
        current["types"].add(m.group(2).split("#")[1])
    m = re.match(r"\s+Symbol:\s+(.*)$", line)
    if m:
        current["symbol"] = m.group(1)
    m = re.match(r"\s+Name:\s*(.*)$", line)
    if m:
        current["name"] = m.group(1)

problems = []
atom_out = [p for p in ports if p["types"] >= {"AtomPort", "OutputPort"}]
controls = [p for p in ports if p["types"] >= {"ControlPort", "InputPort"}]
if len(atom_out) != 1 or atom_out[0]["index"] != 0 or atom_out[0]["symbol"] != "midi_out":
    problems.append(f"atom outputs: {atom_out}")
if any("AudioPort" in p["types"] or "CVPort" in p["types"] for p in ports):
    problems.append("an audio or CV port")
if len(controls) != 278 or len(ports) != 279:
    problems.append(f"{len(controls)} control inputs of {len(ports)} ports, not 278 of 279")
if [p["index"] for p in controls] != list(range(1, 279)):
    problems.append("control ports out of order")
empty = [p["index"] for p in controls if not p["name"]]
if empty:
    problems.append(f"control ports without a name: {empty}")
symbols = [p["symbol"] for p in controls]
if len(set(symbols)) != len(symbols):
    problems.append("two ports share a symbol")
# Anchors of the parameter order: a group's first and last items.
anchors = {1: "piano_upper_c0", 133: "piano_lower_b6", 134: "guide_left", 137: "velocity",
           152: "right_y", 153: "key_backtick_button", 214: "key_right_button",
           215: "key_backtick_note", 244: "key_a_note", 276: "key_right_note", 277: "program",
           278: "midi_channel"}
by_index = {p["index"]: p for p in ports}
for index, symbol in anchors.items():
    got = by_index.get(index, {}).get("symbol")
    if got != symbol:
        problems.append(f"port {index} is {got}, not {symbol}")
# The symbols as released stay where they are; new ones only come after them.
released = [l.strip() for l in open(sys.argv[2], encoding="utf-8") if l.strip() and not l.startswith("#")]
now = [p["symbol"] for p in sorted(ports, key=lambda p: p["index"])]
if now[: len(released)] != released:
    changed = [i for i, (a, b) in enumerate(zip(released, now)) if a != b]
    problems.append(f"released port symbols changed or moved (ports {changed[:10]}), or ports were removed")
if by_index.get(244, {}).get("name") != "Key A note":
    problems.append(f"port 244 is named {by_index.get(244, {}).get('name')!r}")
for problem in problems:
    print("check-bundle: FAIL:", problem)
print(f"check-bundle: {len(controls)} control input ports, {len(atom_out)} atom output")
sys.exit(1 if problems else 0)
PY

# What lv2info leaves out: the atom port's event type, the menus' labelled entries and the
# editor's features.
grep -q '<http://lv2plug.in/ns/ext/atom#supports> <http://lv2plug.in/ns/ext/midi#MidiEvent>' \
    zabrin.nt || fail "the output port does not carry midi:MidiEvent"
enumerations=$(grep -c '<http://lv2plug.in/ns/lv2core#portProperty> <http://lv2plug.in/ns/lv2core#enumeration>' zabrin.nt)
((enumerations == 5)) || fail "$enumerations enumeration ports, not the 4 axis menus and the program"
grep -q '<http://www.w3.org/2000/01/rdf-schema#label> "bend"' zabrin.nt ||
    fail "the axis menus have no labelled entries"
# The editor's optional features as a host reads them: ui:touch among them (gestures).
grep -q '^<urn:zabrin:ui> <http://lv2plug.in/ns/lv2core#optionalFeature> <http://lv2plug.in/ns/extensions/ui#touch>' \
    zabrin.nt || fail "the editor does not offer ui:touch"
# A host without the idle interface could not hear the editor's changes: it must not load it.
grep -q '^<urn:zabrin:ui> <http://lv2plug.in/ns/lv2core#requiredFeature> <http://lv2plug.in/ns/extensions/ui#idleInterface>' \
    zabrin.nt || fail "the editor does not require ui:idleInterface"

# The version and the description that hosts and lv2lint read, and each port's value as a
# person reads it, from the triples (checked by URI, whatever the installed bundles label).
python3 - zabrin.nt <<'PY' || failures=$((failures + 1))
import re, sys
from collections import defaultdict

LV2, UNITS, DOAP, FOAF = ("http://lv2plug.in/ns/lv2core#", "http://lv2plug.in/ns/extensions/units#",
                          "http://usefulinc.com/ns/doap#", "http://xmlns.com/foaf/0.1/")
triples = defaultdict(list)
term = r'(<[^>]*>|_:\S+|"(?:[^"\\]|\\.)*"(?:\^\^<[^>]*>)?)'
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(rf"{term} {term} {term} \.$", line.strip())
    if m:
        triples[m.group(1)].append((m.group(2).strip("<>"), m.group(3)))

def values(subject, predicate):
    return [o for p, o in triples[subject] if p == predicate]

def literal(o):
    m = re.match(r'"(.*)"(?:\^\^<(.*)>)?$', o)
    return (m.group(1), m.group(2)) if m else (None, None)

problems = []
plugin = "<urn:zabrin:plugin>"
minor = [literal(o) for o in values(plugin, LV2 + "minorVersion")]
if len(minor) != 1 or not minor[0][1].endswith("#integer") or int(minor[0][0]) < 2 or int(minor[0][0]) % 2:
    problems.append(f"lv2:minorVersion {minor}: a release's is an even integer of at least 2")
micro = [literal(o) for o in values(plugin, LV2 + "microVersion")]
if len(micro) != 1 or int(micro[0][0]) % 2:
    problems.append(f"lv2:microVersion {micro}: a release's is even")
if f"<{LV2}isLive>" not in values(plugin, LV2 + "optionalFeature") + values(plugin, LV2 + "requiredFeature"):
    problems.append("no lv2:isLive: the plug-in reads a live keyboard")
if not any(o.startswith("<http") for o in values(plugin, DOAP + "license")):
    problems.append("no doap:license URI")
for who in (plugin, *values(plugin, LV2 + "project")):
    names = [literal(n)[0] for m in values(who, DOAP + "maintainer") for n in values(m, FOAF + "name")]
    if not names or not all(names):
        problems.append(f"{who}: no doap:maintainer with a foaf:name")
projects = values(plugin, LV2 + "project")
if len(projects) != 1 or not values(projects[0], DOAP + "name"):
    problems.append("no lv2:project with a doap:name")

ports = {}
for o in values(plugin, LV2 + "port"):
    symbol = literal(values(o, LV2 + "symbol")[0])[0]
    ports[symbol] = o
def number(port, predicate):
    text, datatype = literal(values(ports[port], LV2 + predicate)[0])
    return float(text), datatype.rsplit("#", 1)[-1]
def properties(port):
    return {o.strip("<>").rsplit("#", 1)[-1] for o in values(ports[port], LV2 + "portProperty")}
def unit(port):
    found = values(ports[port], UNITS + "unit")
    return found[0].strip("<>").replace(UNITS, "units:") if found else None

# symbol: (minimum, maximum, default, whole numbers, unit)
expected = {
    "velocity": (0, 127, 127, True, None),
    "transpose": (-36, 36, 0, True, "units:semitone12TET"),
    "user_cc": (0, 127, 0, True, None),
    "key_a_note": (-4, 127, 60, True, "units:midiNote"),
    "left_x": (0, 9, 0, True, None),
    "program": (0, 9, 0, True, None),
}
for symbol, (low, high, default, whole, want_unit) in expected.items():
    got = tuple(number(symbol, p)[0] for p in ("minimum", "maximum", "default"))
    if symbol == "key_a_note":
        low = got[0] if got[0] <= -4 else low  # key functions are only ever appended below
    if got != (low, high, default):
        problems.append(f"{symbol}: range and default {got}, not {(low, high, default)}")
    types = {number(symbol, p)[1] for p in ("minimum", "maximum", "default")}
    if whole and ("integer" not in properties(symbol) or types != {"integer"}):
        problems.append(f"{symbol}: not lv2:integer with integer bounds ({properties(symbol)}, {types})")
    if unit(symbol) != want_unit:
        problems.append(f"{symbol}: unit {unit(symbol)}, not {want_unit}")
# The sensitivity: a gain in MIDI steps per screen width, (raw + 0.01) x 3333.
sens = tuple(round(number("sensitivity", p)[0], 2) for p in ("minimum", "maximum", "default"))
if sens != (33.33, 3366.33, 1699.83) or "integer" in properties("sensitivity"):
    problems.append(f"sensitivity: {sens}, not the gain 33.33 to 3366.33, 1699.83 by default")
gain = values(ports["sensitivity"], UNITS + "unit")
if not gain or not any("steps per screen width" in o for o in values(gain[0], "http://www.w3.org/2000/01/rdf-schema#label")):
    problems.append("sensitivity: no unit naming MIDI steps per screen width")
# Toggles: lv2:toggled, 0 for false and 1 for true, written as integers.
for symbol, default in (("keyboard_on", 1), ("mouse_on", 0), ("key_a_button", 0)):
    if "toggled" not in properties(symbol) or number(symbol, "default") != (default, "integer"):
        problems.append(f"{symbol}: not a toggle with default {default}")
# The key notes' functions and the programs as labelled entries.
labels = lambda symbol: {literal(l)[0] for p in values(ports[symbol], LV2 + "scalePoint")
                         for l in values(p, "http://www.w3.org/2000/01/rdf-schema#label")}
if not {"no note", "sustain", "octave down", "octave up"} <= labels("key_a_note"):
    problems.append(f"key_a_note's functions: {labels('key_a_note')}")
if len(labels("program")) != 10 or "3 Semitones" not in labels("program"):
    problems.append(f"program entries: {labels('program')}")
if "notAutomatic" in properties("program") or "enumeration" not in properties("program"):
    problems.append("the program selector is not an automatable enumeration")
for problem in problems:
    print("check-bundle: FAIL:", problem)
print(f"check-bundle: version, description and {len(expected) + 4} ports' values checked")
sys.exit(1 if problems else 0)
PY

if ((failures)); then
    echo "check-bundle: $failures failure(s)"
    exit 1
fi
echo "check-bundle: PASS"
