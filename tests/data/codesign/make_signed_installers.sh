#!/usr/bin/env bash
# Makes the installer fixtures of the signature tests in folder $1: a minimal
# PE program, a test CA with a code-signing certificate for the publisher
# $2, and from them:
#   unsigned.exe   the program as built
#   good.exe       signed by the publisher, chained to ca.pem
#   other.exe      signed by another publisher of the same CA
#   untrusted.exe  signed by the publisher's name under a CA nobody trusts
#   tampered.exe   good.exe with one byte of its code changed after signing
# Every key is made here, for this run only.
set -euo pipefail
out=$1
publisher=$2
mkdir -p "$out"
cd "$out"

/usr/bin/python3 - <<'PY'
import struct
# DOS header pointing at the PE header, a PE32 header with 16 data directories
# and one section of code.
code = b"\xc3" + b"\x90" * 511
dos = b"MZ" + b"\0" * 58 + struct.pack("<I", 64)
coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x0102)
opt = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
                  0x10B, 14, 0, 512, 0, 0, 0x1000, 0x1000, 0x2000, 0x400000, 0x1000, 0x200,
                  6, 0, 0, 0, 6, 0, 0, 0x2000, 0x200, 0, 2, 0, 0x100000, 0x1000, 0x100000, 0x1000,
                  0, 16) + b"\0" * 128
section = struct.pack("<8sIIIIIIHHI", b".text", len(code), 0x1000, 512, 0x200, 0, 0, 0, 0,
                      0x60000020)
headers = dos + b"PE\0\0" + coff + opt + section
headers += b"\0" * (0x200 - len(headers))
open("unsigned.exe", "wb").write(headers + code)
PY

ext_ca="basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign"
ext_leaf="basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning"
make_ca() {  # name, subject
  openssl req -x509 -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 30 \
    -utf8 -subj "/CN=$2" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_signer() {  # name, CN, ca
  openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -utf8 -subj "/CN=$2" 2>/dev/null
  printf '%s\n' "$ext_leaf" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -out "$1.pem" \
    -days 30 -extfile "$1.ext" 2>/dev/null
}
sign() {  # signer, ca, output
  osslsigncode sign -certs <(cat "$1.pem" "$2.pem") -key "$1.key" -h sha256 \
    -in unsigned.exe -out "$3" >/dev/null
}
: "$ext_ca"
make_ca ca "ToviToviNote test code-signing CA"
make_ca rogue-ca "Unknown CA"
make_signer publisher "$publisher" ca
make_signer other "Other Publisher" ca
make_signer rogue "$publisher" rogue-ca
sign publisher ca good.exe
sign other ca other.exe
sign rogue rogue-ca untrusted.exe
cp good.exe tampered.exe
# The first byte of the code section, covered by the signature's digest.
printf '\xcc' | dd of=tampered.exe bs=1 seek=512 conv=notrunc 2>/dev/null
rm -f ./*.csr ./*.ext ./*.srl
