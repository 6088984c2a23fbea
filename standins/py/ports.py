"""Ports and fixed development values of the stand-ins (test values, not secrets of any deployment)."""

GATEWAY_KEY = "dev-gateway-key"
SFTP_USER = "tovi"
SFTP_PASS = "tovi-dev-sftp"
DB_NAME = "tovitovinote"
OCR_APP_ID = "tovi-dev-app"
OCR_APP_KEY = "dev-ocr-app-key"
SMTP_USER = "support@tovi.test"
SMTP_PASS = "tovi-dev-smtp"
MAIL_API_KEY = "dev-mail-api-key"

OFFSETS = {"sftp": 22, "control": 80, "mariadb": 306, "gateway": 443, "web": 444, "badcert": 445,
           "ocr": 446, "vision": 447, "smtp": 25, "dns": 53}
# Services that listen on UDP rather than TCP.
UDP = {"dns"}


def for_base(base):
    return {name: base + offset for name, offset in OFFSETS.items()}
