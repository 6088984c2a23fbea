-- Demo data. @@WEB_HOST@@ becomes the stand-in web host (127.0.0.1:port) when loaded.

INSERT INTO `태그토비토비노트회원`
  (`회원고유번호`, `id`, `pw`, `email`, `가입일`, `루미셈`, `설정`, `띄어쓰기`, `할인종료일`,
   `자동결제`, `멤버자동연장`, `mac`, `매크로`, `유틸`, `모드`, `테스트`)
VALUES
  (1001, 'demo', 'demo1234', 'demo@example.com', '2026-01-05', NULL, '', '', NULL,
   'N', 0, '', NULL, NULL, NULL, NULL);

-- Positions 0-2 are the notices of the sign-up, login and main pages, 7 the discount
-- rate, 8 the event banner, 9 the lite-mode banner; the rest must only exist.
INSERT INTO `태그토비토비노트공지` (`일련`, `공지`, `할인률`, `링크`, `이미지주소`) VALUES
  (1, '회원가입 시 1024 포인트를 드립니다.', 0, NULL, NULL),
  (2, '로그인 후 PDF를 올려 변환을 시작하세요.', 0, NULL, NULL),
  (3, '토비토비노트 26-2-25-3 버전이 배포되었습니다.', 0, NULL, NULL),
  (4, '', 0, NULL, NULL),
  (5, '', 0, NULL, NULL),
  (6, '', 0, NULL, NULL),
  (7, '', 0, NULL, NULL),
  (8, '멤버 할인', 10, NULL, NULL),
  (9, '이벤트', 0, 'https://@@WEB_HOST@@/event/index.html', 'https://@@WEB_HOST@@/img/banner.png'),
  (10, '라이트 모드 이벤트', 0, NULL, 'https://@@WEB_HOST@@/img/banner_lite.png');

INSERT INTO `태그토비토비노트_알림` (`id`, `알림`, `링크`, `확인`) VALUES
  ('demo', '새 기능: 답안을 미주로 넣을 수 있습니다.', NULL, 0),
  ('demo', '지난 공지입니다.', NULL, 1);

INSERT INTO `태그토비토비노트충전내역` (`id`, `회원고유번호`, `충전일`, `충전포인트`, `비고`) VALUES
  ('demo', 1001, '2026-01-05', 1024, '가입 축하 포인트'),
  ('demo', 1001, '2026-01-10', 5000, '포인트 구매 (5,000원)');

INSERT INTO `태그토비토비버전관리` (`프로그램명`, `버전`, `경로`) VALUES
  ('토비토비노트', '26-2-25-3', 'https://@@WEB_HOST@@/update/index.html');

INSERT INTO `선생님` (`성명`) VALUES ('김토비');

-- One job of the demo member in each state word.
INSERT INTO `태그토비토비노트작업목록`
  (`일련`, `id`, `회원고유번호`, `pdfid`, `단`, `파일명`, `작업일`, `작업종류`, `페이지`, `경로`,
   `버전`, `수식제외`, `포인트`, `남은포인트`, `한글작업수`, `작업용량`, `오류`)
VALUES
  (1, 'demo', 1001, 'demo-decoding-0001', '2', '3월 모의고사.pdf', '2026-02-20', '해독중', 4,
   '/home/demo/문서/3월 모의고사.pdf', '26-2-25-3', NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 'demo', 1001, 'demo-imagedecoding-0002', '1', '손글씨 풀이.pdf', '2026-02-21', '이미지해독', 2,
   '/home/demo/문서/손글씨 풀이.pdf', '26-2-25-3', NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 'demo', 1001, 'demo-result-0003', '2', '수학 I 단원평가.pdf', '2026-02-22', 'pdf', 2,
   '/home/demo/문서/수학 I 단원평가.pdf', '26-2-25-3', NULL, 120, 5904, 0, 1843, NULL),
  (4, 'demo', 1001, 'demo-image-0004', '1', '도형 문제.pdf', '2026-02-22', '이미지', 1,
   '/home/demo/문서/도형 문제.pdf', '26-2-25-3', NULL, 30, 5874, 0, 412, NULL),
  (5, 'demo', 1001, 'demo-error-0005', '2', '<오류>깨진 파일.pdf', '2026-02-23', '오류', 3,
   '/home/demo/문서/깨진 파일.pdf', '26-2-25-3', NULL, NULL, NULL, NULL, NULL, NULL),
  (6, 'demo', 1001, 'demo-hold-0006', '4', '긴 문제집.pdf', '2026-02-23', '보류', 40,
   '/home/demo/문서/긴 문제집.pdf', '26-2-25-3', NULL, NULL, NULL, NULL, NULL, NULL),
  (7, 'demo', 1001, 'demo-done-0007', '1', '기출 모음.pdf', '2026-02-24', 'pdf', 1,
   '/home/demo/문서/기출 모음.pdf', '26-2-25-3', NULL, 60, 5844, 1, 962, '완료'),
  (8, 'demo', 1001, 'demo-lite-0008', '2', '라이트 연습.pdf', '2026-02-24', 'pdf', 1,
   '/home/demo/문서/라이트 연습.pdf', '26-2-25-3', '제외', 40, 5804, 0, 640, NULL);

-- Jobs the conversion worker's end-to-end test converts (results in web/json), under a
-- member of their own so that the demo member's job list stays as it is.
INSERT INTO `태그토비토비노트작업목록`
  (`일련`, `id`, `회원고유번호`, `pdfid`, `단`, `파일명`, `작업일`, `작업종류`, `페이지`, `경로`,
   `버전`, `수식제외`, `포인트`, `남은포인트`, `한글작업수`, `작업용량`, `오류`)
VALUES
  (101, 'e2e', 1999, 'e2e-exam-0101', '2', '2학기 중간고사.pdf', '2026-02-25', 'pdf', 2,
   '/home/demo/문서/2학기 중간고사.pdf', '26-2-25-3', NULL, 80, 5724, 0, 1210, NULL),
  (102, 'e2e', 1999, 'e2e-lite-0102', '2', '라이트 중간고사.pdf', '2026-02-25', 'pdf', 2,
   NULL, '26-2-25-3', '제외', 80, 5644, 0, 1210, NULL),
  (103, 'e2e', 1999, 'e2e-image-0103', '1', '그림 풀이.pdf', '2026-02-25', '이미지', 1,
   '/home/demo/문서/그림 풀이.pdf', '26-2-25-3', NULL, 30, 5614, 0, 380, NULL),
  (104, 'e2e', 1999, 'e2e-onecol-0104', '2', '한단 문제.pdf', '2026-02-25', 'pdf', 1,
   '/home/demo/문서/한단 문제.pdf', '26-2-25-3', NULL, 40, 5574, 0, 512, NULL),
  (105, 'e2e', 1999, 'e2e-figure-0105', '1', '그림과 표.pdf', '2026-02-25', 'pdf', 1,
   NULL, '26-2-25-3', NULL, 40, 5534, 0, 512, NULL);

-- Account: a partner member named after the seeded teacher, a member with stored options
-- (two columns, B4 landscape, Latin runs as equations; a spacing table with Hangul), a free
-- member (no purchase) beside the paying demo member, and PCs at 2 and 3 sign-ups.
INSERT INTO `태그토비토비노트회원`
  (`회원고유번호`, `id`, `pw`, `email`, `가입일`, `루미셈`, `설정`, `띄어쓰기`, `할인종료일`,
   `자동결제`, `멤버자동연장`, `mac`, `매크로`, `유틸`, `모드`, `테스트`)
VALUES
  (1601, '김토비', 'partner-pw-1601', 'partner@example.test', '2026-01-06', '루미셈정회원', '', '', NULL,
   NULL, NULL, '', NULL, NULL, NULL, NULL),
  (1602, 'opts', 'opts-pw-1602', 'opts@example.test', '2026-01-07', NULL,
   '2:2:2:0:X:0:2:0:2:0:2:1:1:12:3:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6',
   '{",1": "", ",2": "`", "math1": "``", "여백": "`"}', '2026-12-31', 'Y', 3, '', NULL, NULL, NULL, NULL),
  (1603, 'free', 'free-pw-1603', 'free@example.test', '2026-01-08', NULL, '', '', NULL,
   'N', 0, '', NULL, NULL, NULL, NULL);

INSERT INTO `태그토비토비노트충전내역` (`id`, `회원고유번호`, `충전일`, `충전포인트`, `비고`) VALUES
  ('free', 1603, '2026-01-08', 1024, '가입 축하 포인트'),
  ('김토비', 1601, '2026-01-06', 1024, '가입 축하 포인트'),
  ('김토비', 1601, '2026-01-09', 20000, '포인트 구매 (20,000원)');

INSERT INTO `태그토비토비노트가입mac` (`mac`, `횟수`, `가입일`) VALUES
  ('02:00:5e:10:00:02', 2, '2026-01-07'),
  ('02:00:5e:10:00:03', 3, '2026-01-08');
