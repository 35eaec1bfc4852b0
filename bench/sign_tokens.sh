#!/bin/sh
# Whole-process cost of `kesp-cli sign` on a SoftHSM2 with many tokens present, against
# `openssl cms -sign` of the same file with the same key read from a file.
#
#   bench/sign_tokens.sh BUILD_DIR [TOKENS] [RUNS]
#
# Makes a throw-away CA, a signer and TOKENS tokens (default 19) in a temporary folder:
# every token holds an RSA key with its certificate, as a user's cards do, and the last
# one holds the signer. The file signed is 1 MiB of declaration-like XML. Prints
# farm-bench's paired figures (A: kesp-cli, B: openssl); quote the median ratio. Then, when
# the build has it (KESP_BUILD_BENCH), the same for pkcs11_init, which only starts and stops
# the module: the part of the first ratio that is SoftHSM2's own start (it reads every
# token's files), not the program's.
set -eu

build=${1:?usage: sign_tokens.sh BUILD_DIR [TOKENS] [RUNS]}
tokens=${2:-19}
runs=${3:-15}
cli=$(cd "$build" && pwd)/bin/kesp-cli
[ -x "$cli" ] || { echo "no $cli" >&2; exit 2; }

module=
for m in /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so \
         /usr/lib/aarch64-linux-gnu/softhsm/libsofthsm2.so /usr/lib/softhsm/libsofthsm2.so; do
    [ -f "$m" ] && module=$m && break
done
[ -n "$module" ] || { echo "SoftHSM2 is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir tokens
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' \
    "$work" > softhsm2.conf
export SOFTHSM2_CONF="$work/softhsm2.conf" GNUTLS_PIN=1234
pin=1234
printf '%s\n' "$pin" > pin.txt

openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Bench Root CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
    -keyout root.key -out root.pem 2>/dev/null
cat > signer.ext <<'EOF'
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
EOF

i=1
while [ "$i" -le "$tokens" ]; do
    label="Bench $i"
    [ "$i" -eq "$tokens" ] && label="Bench Signer"
    openssl req -newkey rsa:2048 -nodes -subj "/C=BG/CN=Подписващ $i" -utf8 \
        -keyout "k$i.key" -out "k$i.csr" 2>/dev/null
    openssl x509 -req -in "k$i.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 365 \
        -extfile signer.ext -out "k$i.pem" 2>/dev/null
    softhsm2-util --init-token --free --label "$label" --so-pin 5678 --pin "$pin" >/dev/null
    softhsm2-util --import "k$i.key" --token "$label" --label "key $i" --id 01 \
        --pin "$pin" >/dev/null
    url="pkcs11:token=$(printf '%s' "$label" | sed 's/ /%20/g')"
    p11tool --provider="$module" --login --write --load-certificate "k$i.pem" \
        --label "cert $i" --id 01 "$url" >/dev/null 2>&1
    i=$((i + 1))
done

# 1 MiB of XML, the shape of a declaration's file.
{
    printf '<?xml version="1.0" encoding="UTF-8"?><ROOT><DEKLARACIA>'
    row='<P2_4_CAS><CAS_NOMER>7647-01-0</CAS_NOMER><CAS_HIM_AGENT>Солна киселина</CAS_HIM_AGENT><BROI>6</BROI></P2_4_CAS>'
    n=0
    while [ "$n" -lt 9400 ]; do printf '%s' "$row"; n=$((n + 1)); done
} > big.xml
head -c 1048576 big.xml > D123456789.XML
rm big.xml

signer=k$tokens
"$cli" sign D123456789.XML --token "Bench Signer" --module "$module" --pin-file pin.txt >/dev/null
openssl cms -verify -binary -inform DER -in D123456789.XML.p7m -CAfile root.pem \
    -out /dev/null 2>/dev/null || { echo "the envelope does not verify" >&2; exit 1; }

openssl="openssl cms -sign -cades -binary -nodetach -md sha256 -outform DER -in D123456789.XML -signer $signer.pem -inkey $signer.key -out ossl.p7m"
echo "tokens: $tokens, file: $(stat -c %s D123456789.XML) bytes, $(uptime)"
farm-bench -n "$runs" --vs "$openssl" \
    -- "$cli" sign D123456789.XML --token "Bench Signer" --module "$module" --pin-file pin.txt
init=$(dirname "$cli")/pkcs11_init
if [ -x "$init" ]; then
    echo "the module started and stopped alone, against the same openssl run; $(uptime)"
    farm-bench -n "$runs" --vs "$openssl" -- "$init" "$module"
fi
