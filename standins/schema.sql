-- Tables of the service's database, as the stand-in gateway serves them.
-- Loaded by every reseed: each table is dropped and created again.

DROP TABLE IF EXISTS `태그토비토비노트회원`;
CREATE TABLE `태그토비토비노트회원` (
  `회원고유번호` INT NOT NULL AUTO_INCREMENT,
  `id` VARCHAR(100) NOT NULL,
  `pw` VARCHAR(255) NOT NULL,
  `email` VARCHAR(255) NOT NULL DEFAULT '',
  `가입일` DATE NULL,
  `루미셈` VARCHAR(40) NULL,
  `설정` TEXT NOT NULL DEFAULT '',
  `띄어쓰기` TEXT NOT NULL DEFAULT '',
  `할인종료일` DATE NULL,
  `자동결제` VARCHAR(4) NULL,
  `멤버자동연장` INT NULL,
  `mac` VARCHAR(64) NOT NULL DEFAULT '',
  `매크로` INT NULL,
  `유틸` INT NULL,
  `모드` VARCHAR(10) NULL,
  `테스트` VARCHAR(10) NULL,
  PRIMARY KEY (`회원고유번호`),
  UNIQUE KEY `회원_id` (`id`),
  KEY `회원_mac` (`mac`)
) ENGINE=InnoDB AUTO_INCREMENT=1001 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비노트공지`;
CREATE TABLE `태그토비토비노트공지` (
  `일련` INT NOT NULL AUTO_INCREMENT,
  `공지` TEXT NULL,
  `할인률` INT NULL,
  `링크` TEXT NULL,
  `이미지주소` TEXT NULL,
  PRIMARY KEY (`일련`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비노트_알림`;
CREATE TABLE `태그토비토비노트_알림` (
  `idd` INT NOT NULL AUTO_INCREMENT,
  `id` VARCHAR(100) NOT NULL,
  `알림` TEXT NOT NULL,
  `링크` TEXT NULL,
  `확인` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`idd`),
  KEY `알림_id` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비노트충전내역`;
CREATE TABLE `태그토비토비노트충전내역` (
  `일련` INT NOT NULL AUTO_INCREMENT,
  `id` VARCHAR(100) NOT NULL,
  `회원고유번호` INT NULL,
  `충전일` DATE NULL,
  `충전포인트` INT NOT NULL DEFAULT 0,
  `비고` VARCHAR(255) NULL,
  PRIMARY KEY (`일련`),
  KEY `충전_id` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비노트가입mac`;
-- A PC without a MAC address signs up with a null `mac`, one row each time.
CREATE TABLE `태그토비토비노트가입mac` (
  `일련` INT NOT NULL AUTO_INCREMENT,
  `mac` VARCHAR(17) NULL,
  `횟수` INT NOT NULL DEFAULT 1,
  `가입일` DATE NULL,
  PRIMARY KEY (`일련`),
  UNIQUE KEY `가입mac_mac` (`mac`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비노트빌링`;
CREATE TABLE `태그토비토비노트빌링` (
  `일련` INT NOT NULL AUTO_INCREMENT,
  `id` VARCHAR(100) NOT NULL,
  `회원고유번호` INT NULL,
  `상태` VARCHAR(20) NULL,
  `충전기준잔액` INT NULL,
  `자동충전금액` INT NULL,
  PRIMARY KEY (`일련`),
  KEY `빌링_id` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비버전관리`;
CREATE TABLE `태그토비토비버전관리` (
  `프로그램명` VARCHAR(100) NOT NULL,
  `버전` VARCHAR(40) NOT NULL,
  `경로` TEXT NULL,
  PRIMARY KEY (`프로그램명`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `선생님`;
CREATE TABLE `선생님` (
  `성명` VARCHAR(100) NOT NULL,
  PRIMARY KEY (`성명`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- `단` stays text: the upload writes "1" to "4" and a deletion writes 0.
DROP TABLE IF EXISTS `태그토비토비노트작업목록`;
CREATE TABLE `태그토비토비노트작업목록` (
  `일련` INT NOT NULL AUTO_INCREMENT,
  `id` VARCHAR(100) NOT NULL,
  `회원고유번호` INT NOT NULL,
  `pdfid` VARCHAR(200) NULL,
  `단` VARCHAR(8) NULL,
  `파일명` VARCHAR(255) NULL,
  `작업일` DATE NULL,
  `작업종류` VARCHAR(20) NULL,
  `페이지` INT NULL,
  `경로` TEXT NULL,
  `버전` VARCHAR(40) NULL,
  `수식제외` VARCHAR(10) NULL,
  `포인트` INT NULL,
  `남은포인트` INT NULL,
  `한글작업수` INT NULL,
  `작업용량` BIGINT NULL,
  `오류` VARCHAR(20) NULL,
  PRIMARY KEY (`일련`),
  KEY `작업_회원` (`id`, `회원고유번호`),
  KEY `작업_pdfid` (`pdfid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `태그토비토비노트무한`;
CREATE TABLE `태그토비토비노트무한` (
  `일련` INT NOT NULL AUTO_INCREMENT,
  `pdfid` TEXT NULL,
  `id` TEXT NULL,
  PRIMARY KEY (`일련`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
