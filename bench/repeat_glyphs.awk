# Repeats every CharStrings entry of a t1disasm text but .notdef `times` times; the copies are named
# <name>_r<k>. Used to make a font 8 times larger than a real one with the same glyphs.
# Usage: awk -v times=8 -f repeat_glyphs.awk font.txt > repeated.txt
/\/CharStrings [0-9]+ dict/ && !seen {
    match($0, /\/CharStrings [0-9]+/)
    declared = substr($0, RSTART + 13, RLENGTH - 13) + 0
    sub(/\/CharStrings [0-9]+/, "/CharStrings " (declared * times))
    seen = 1
    print
    next
}
seen && !inside && /^\/[^ ]+ \{$/ { inside = 1; name = substr($1, 2); block = "" }
inside { block = block "\n" $0 }
inside && /^\t\} ?ND$/ {
    inside = 0
    entry = substr(block, 2)
    print entry
    if (substr(name, 1, 1) != ".") {
        for (k = 1; k < times; k++) {
            copy = entry
            sub("^/" name " ", "/" name "_r" k " ", copy)
            print copy
        }
    }
    next
}
!inside { print }
