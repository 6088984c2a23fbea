-- Loaded over the demo data by scripts/demo.sh only (POST /db/demo): the demo member holds a
-- membership that runs a year from today, so the macro tab and the member tariff show in the demo.
-- The tests keep the plain seed, where that member has none.
UPDATE `태그토비토비노트회원` SET `할인종료일` = DATE_ADD(CURDATE(), INTERVAL 1 YEAR) WHERE `id` = 'demo';
